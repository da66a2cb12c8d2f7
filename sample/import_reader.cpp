#include "sample/import_reader.h"

#include <algorithm>
#include <iterator>

#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"
#include "framework/core/text.h"
#include "sample/column_layout.h"
#include "sample/import_fields.h"
#include "sample/sample_encoding.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

constexpr int kKindLines = 10;      // lines whose fields raise the proposed kinds
constexpr int kPreviewLines = 20;   // lines the layout dialog shows

std::string MaxFieldsText() { return std::to_string(MyStrAction::kMaxFields); }

void Refuse(const std::string& text) { MessageBox(text, std::string(), MB_OK); }

std::string UpperExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

// Only a regular file is read: a named pipe would hold the import (and the program) until
// something wrote to it.
bool ReadWholeFile(const std::string& path, std::string& bytes) { return ReadRegularFile(path, bytes) == 0; }

// A line is kept when something other than white space is left of it.
bool IsBlankLine(const std::string& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return IsImportSpace(c); });
}

// Stores a line as the next entry and keeps the closing copy after it.
void AppendImportLine(std::vector<std::string>& lines, const std::string& line) {
    lines.back() = line;
    lines.push_back(line);
}

uint32_t Le16(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}

}  // namespace

std::string Utf16FileMessage(const std::string& path) {
    return "The file " + path + " is UTF-16 (Unicode) text and cannot be imported. Save it as UTF-8 or plain text and "
           "import that file.";
}

std::string DbfCutRecordMessage(const std::string& path, int32_t record, size_t bytes, size_t recordLength) {
    return "The file " + path + " ends inside its record " + std::to_string(record) + ": it holds " +
           std::to_string(bytes) + " of the record's " + std::to_string(recordLength) +
           " bytes. That record is not imported.";
}

std::string NotTextFileMessage(const std::string& path) {
    return "The file " + path + " is not a text file and cannot be imported.";
}

namespace {

// UTF-16 text written without a byte-order mark: every character of the Latin alphabet,
// every digit, tab and line end holds a NUL in its other byte, so the NULs all fall on
// offsets of one parity and fill a good part of them. NULs anywhere else make no text.
bool LooksLikeUtf16(std::string_view bytes) {
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') ++(i % 2 == 0 ? even : odd);
    if ((even == 0) == (odd == 0)) return false;
    return 4 * std::max(even, odd) >= bytes.size() / 2;
}

}  // namespace

ImportFileRead ReadImportFile(const std::string& path, std::string& text, const std::string& caption) {
    text.clear();
    std::string file;
    if (!ReadWholeFile(path, file)) return ImportFileRead::kCannotOpen;
    const std::string_view start = std::string_view(file).substr(0, 2);
    if (start == "\xFF\xFE" || start == "\xFE\xFF") {
        MessageBox(Utf16FileMessage(path), caption, MB_OK);
        return ImportFileRead::kUtf16;
    }
    if (file.find('\0') != std::string::npos) {
        // A NUL would cut a name short wherever a field is handed on as a C string, and a
        // field interleaved with NULs matches nothing and reads as no number.
        if (LooksLikeUtf16(file)) {
            MessageBox(Utf16FileMessage(path), caption, MB_OK);
            return ImportFileRead::kUtf16;
        }
        MessageBox(NotTextFileMessage(path), caption, MB_OK);
        return ImportFileRead::kNotText;
    }
    text = std::string(WithoutByteOrderMark(file));
    return ImportFileRead::kRead;
}

PreviewWindow ChoosePreviewWindow(int32_t n, int32_t s) {
    PreviewWindow w;
    if (n - s > kPreviewLines) {
        w.first = s;
        w.count = kPreviewLines;
        w.sampleRow = 0;
    } else if (s >= kPreviewLines) {
        w.first = s - (kPreviewLines - 1);
        w.count = kPreviewLines;
        w.sampleRow = kPreviewLines - 1;
    } else {
        w.first = 0;
        w.count = std::min(kPreviewLines, n);
        w.sampleRow = s;
    }
    return w;
}

int32_t ReadImportTextFile(CImportSession& session, const std::string& path) {
    std::string bytes;
    // The refusals of a file that is no plain text come under the caption of the column
    // panel's messages, the rest of this import's conversation.
    switch (ReadImportFile(path, bytes, kProgramCaption)) {
        case ImportFileRead::kRead: break;
        case ImportFileRead::kCannotOpen: Refuse("Unable to open " + path); return -1;
        case ImportFileRead::kUtf16:
        case ImportFileRead::kNotText: return -1;
    }
    std::vector<std::string>& lines = session.lines;
    lines.assign(1, std::string());
    session.sampleLine = 0;
    // One decision for the whole file: a UTF-8 file is cut, measured and shown in its
    // characters, any other file in bytes.
    session.fileEncoding = DetectTextEncoding(bytes);
    session.parser.utf8 = session.fileEncoding == TextEncoding::kUtf8;

    size_t longest = 0;
    int64_t maxTabs = -1;
    int32_t mostTabsLine = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF line ends
        if (IsBlankLine(line)) continue;
        const int32_t index = static_cast<int32_t>(lines.size()) - 1;
        const int64_t tabs = std::count(line.begin(), line.end(), '\t');
        if (tabs > maxTabs) {
            maxTabs = tabs;
            mostTabsLine = index;
        }
        const size_t length = CharacterCount(line, session.parser.utf8);
        if (length > longest) {
            longest = length;
            session.sampleLine = index;
        }
        AppendImportLine(lines, line);
    }
    const int32_t count = static_cast<int32_t>(lines.size()) - 1;
    if (count == 0) {
        lines.clear();
        Refuse("The file " + path + " holds no line to import.");
        return -1;
    }
    if (maxTabs >= 2) session.sampleLine = mostTabsLine;

    const int32_t fields = session.parser.ClassifyLine(lines[static_cast<size_t>(session.sampleLine)]);
    if (session.parser.HasExcessFields()) {
        // The parser and the column arrays hold a fixed number of columns.
        const std::string text = "Line " + std::to_string(session.sampleLine + 1) + " of " + path +
                                 " has more than " + MaxFieldsText() + " columns; the file cannot be imported.";
        lines.clear();
        session.sampleLine = 0;
        Refuse(text);
        return -1;
    }
    return fields;
}

void RaiseImportKinds(CImportSession& session, int32_t fieldCount) {
    MyStrAction& parser = session.parser;
    const int32_t lineCount = static_cast<int32_t>(session.lines.size()) - 1;
    const int32_t fields = std::min<int32_t>(fieldCount, MyStrAction::kMaxFields);
    for (int32_t l = 0; l < std::min(kKindLines, lineCount); ++l)
        for (int32_t i = 0; i < fields; ++i)
            parser.kinds[i] = std::max(parser.kinds[i], parser.GetFieldKind(session.lines[l], i));
}

void SetImportTitles(const CVesku1Doc& doc, CImportSession& session, int32_t fieldCount) {
    static const char* const kFixed[] = {"Pedigree", "Individ", "Father", "Mother", "Sex", "Proband"};
    for (int k = 0; k < 6; ++k) session.titles[k + 1] = kFixed[k];
    int t = 7;
    std::string prefix = "Trait";
    if (!doc.traitList.empty()) {
        t = 3;
        if (session.keyMode > 0) {
            session.titles[1] = "Key";
            t = 2;
        } else if (session.keyMode < 0) {
            t = 1;
            prefix = "Colomn";
        }
    }
    const int last = std::min(fieldCount, CImportSession::kMaxTitles - 1);
    for (int k = t; k <= last; ++k) session.titles[k] = prefix + " " + std::to_string(k - t + 1);
}

bool ConvertImportLines(CImportSession& session, TextEncoding sampleEncoding, const std::string& path) {
    if (!NeedsConversion(session.fileEncoding, sampleEncoding)) return true;
    std::vector<std::string>& lines = session.lines;
    std::string unheld;
    for (size_t l = 0; l + 1 < lines.size(); ++l) {
        if (!ConvertTextEncoding(lines[l], session.fileEncoding, sampleEncoding, &unheld)) {
            lines.clear();
            session.sampleLine = 0;
            Refuse(UnheldCharacterMessage(path, "Line " + std::to_string(l + 1), unheld));
            return false;
        }
    }
    if (lines.size() >= 2) lines.back() = lines[lines.size() - 2];
    // The positions of a fixed-width line were counted in characters, which the conversion
    // keeps: each is one byte of single-byte text and one code point of UTF-8.
    session.fileEncoding = sampleEncoding;
    session.parser.utf8 = sampleEncoding == TextEncoding::kUtf8;
    return true;
}

bool ReadDbfFile(CVesku1Doc& doc, CImportSession& session, const std::string& path) {
    // Read-only: an import has no business writing to the file it reads.
    std::string b;
    if (!ReadWholeFile(path, b)) {
        Refuse("Unable to open " + path);
        return false;
    }
    const std::string bad = "The file " + path + " is not a valid dBASE file.";
    if (b.size() < 32) {
        Refuse(bad);
        return false;
    }
    const size_t headerLength = Le16(b, 8);
    const size_t recordLength = Le16(b, 10);
    // The header must hold its own 32 bytes and fit in the file; a record needs its
    // deletion flag and at least one byte of data.
    if (headerLength < 32 || headerLength > b.size() || recordLength < 2) {
        Refuse(bad);
        return false;
    }
    std::vector<std::string> names;
    std::vector<int32_t> lengths;
    for (size_t at = 32; at + 32 <= headerLength && b[at] != '\x0D'; at += 32) {
        if (names.size() == static_cast<size_t>(MyStrAction::kMaxFields)) {
            Refuse("The file " + path + " has more than " + MaxFieldsText() +
                   " fields; it cannot be imported.");
            return false;
        }
        std::string name = b.substr(at, 11);
        name = name.substr(0, name.find('\0'));
        names.push_back(name);
        lengths.push_back(static_cast<uint8_t>(b[at + 16]));
    }
    std::vector<std::string> lines(1);
    size_t at = headerLength;
    for (; at + recordLength <= b.size(); at += recordLength) {
        if (b[at] != ' ') continue;  // "*" deleted, 0x1A end of file
        // Some programs pad a text field with zero bytes instead of blanks: a zero byte is
        // a blank, so the fields after it are read as the file holds them.
        std::string line = b.substr(at + 1, recordLength - 1);
        std::replace(line.begin(), line.end(), '\0', ' ');
        AppendImportLine(lines, line);
    }
    // A record that the end of the file cuts short is not read, and the user is told; the
    // end-of-file mark, and what follows a deleted record, are no record to read.
    if (at < b.size() && b[at] == ' ') {
        MessageBox(DbfCutRecordMessage(path, static_cast<int32_t>((at - headerLength) / recordLength + 1), b.size() - at,
                                       recordLength),
                   std::string(), MB_OK | MB_ICONEXCLAMATION);
    }
    if (lines.size() == 1) {
        Refuse("The file " + path + " holds no line to import.");
        return false;
    }

    const int32_t fields = static_cast<int32_t>(names.size());
    TextEncoding encoding = TextEncoding::kAscii;
    for (size_t l = 0; l + 1 < lines.size(); ++l) encoding = CombineEncodings(encoding, DetectTextEncoding(lines[l]));
    for (const std::string& name : names) encoding = CombineEncodings(encoding, DetectTextEncoding(name));
    // The texts come into the sample in its own encoding (sample/sample_encoding.h). Field
    // lengths count bytes: a UTF-8 record made single-byte text keeps each field at its
    // length with blanks, and single-byte text made UTF-8 is cut in characters, one for
    // each of its bytes.
    bool utf8 = false;
    const TextEncoding sampleEncoding = SampleTextEncoding(doc);
    if (NeedsConversion(encoding, sampleEncoding)) {
        std::string unheld;
        for (size_t l = 0; l + 1 < lines.size(); ++l) {
            if (encoding == TextEncoding::kSingleByte) {
                ConvertTextEncoding(lines[l], encoding, sampleEncoding);
                continue;
            }
            std::string converted;
            size_t from = 0;
            for (int32_t i = 0; i <= fields && from < lines[l].size(); ++i) {
                // The bytes after the last field are kept as one more.
                const size_t length = i < fields ? static_cast<size_t>(lengths[i]) : std::string::npos;
                std::string field = lines[l].substr(from, length);
                from = length == std::string::npos ? lines[l].size() : from + length;
                const size_t bytes = field.size();
                if (!ConvertTextEncoding(field, encoding, sampleEncoding, &unheld)) {
                    Refuse(UnheldCharacterMessage(path, "Line " + std::to_string(l + 1), unheld));
                    return false;
                }
                field.resize(std::max(field.size(), bytes), ' ');
                converted += field;
            }
            lines[l] = converted;
        }
        lines.back() = lines[lines.size() - 2];
        for (std::string& name : names)
            if (!ConvertTextEncoding(name, encoding, sampleEncoding, &unheld)) {
                Refuse(UnheldCharacterMessage(path, "The field <" + name + ">", unheld));
                return false;
            }
        utf8 = sampleEncoding == TextEncoding::kUtf8;
        encoding = sampleEncoding;
    }
    session.fileEncoding = encoding;
    session.lines = std::move(lines);
    session.sampleLine = 0;
    session.columnCount = fields;
    MyStrAction& parser = session.parser;
    parser.mode = 0;
    parser.utf8 = utf8;  // dBASE field lengths are bytes: characters of single-byte text
    std::fill(std::begin(parser.widths), std::end(parser.widths), 0);
    std::fill(std::begin(parser.kinds), std::end(parser.kinds), 0);
    for (int32_t i = 0; i < fields; ++i) parser.widths[i] = lengths[i];
    RaiseImportKinds(session, fields);
    doc.m_pImport = &session;
    for (int32_t i = 0; i < fields; ++i) session.titles[i + 1] = CleanTraitName(names[i]);
    doc.UpdateAllViews(nullptr);
    return true;
}

bool BeginImport(CVesku1Doc& doc, CImportSession& session, const std::string& path, const LayoutDialog& layoutDialog) {
    if (UpperExtension(path) == "DBF") return ReadDbfFile(doc, session, path);

    int32_t fields = ReadImportTextFile(session, path);
    if (fields < 0) return false;
    if (!ConvertImportLines(session, SampleTextEncoding(doc), path)) return false;
    const std::vector<std::string>& lines = session.lines;
    MyStrAction& parser = session.parser;
    // A sample line without a tab makes the file fixed-width, also when another line holds
    // one (an editor that turned a line's leading spaces into a tab): the user lays out the
    // columns, and such a line is named once the layout is accepted.
    if (parser.mode == 0) {
        if (fields > kMaxLayoutFields) {
            session.lines.clear();
            session.sampleLine = 0;
            Refuse("The lines of " + path + " have more than " + std::to_string(kMaxLayoutFields) +
                   " fixed-width columns; the file cannot be imported.");
            return false;
        }
        const std::string& sample = lines[static_cast<size_t>(session.sampleLine)];
        FixedWidthLayout layout;
        layout.session = &session;
        layout.window = ChoosePreviewWindow(static_cast<int32_t>(lines.size()) - 1, session.sampleLine);
        layout.sampleLength = static_cast<int32_t>(CharacterCount(sample, parser.utf8));
        for (int32_t i = 0; i < fields; ++i) layout.widths[i] = parser.widths[i];
        // The layout cuts every line at the same places, the proposed one too, and the user
        // saw only a stretch of the preview: the lines it does not fit, the preview's
        // included, are named, and the user goes back to the layout, takes them as cut, or
        // ends the import. Without a dialog the derived widths are taken.
        while (layoutDialog) {
            if (!layoutDialog(layout)) {
                session.lines.clear();
                return false;
            }
            const std::string notice = LayoutMisfitNotice(FindLayoutMisfits(session, layout));
            if (notice.empty()) break;
            const int answer = MessageBox(notice, kProgramCaption, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
            if (answer == IDNO) break;
            if (answer != IDYES) {
                session.lines.clear();
                return false;
            }
        }
        // A column dragged to no width between others is no field: the fields are the
        // columns with a width, in order, so none is shifted and the last is not lost.
        fields = 0;
        for (int i = 0; i < kMaxLayoutFields; ++i) parser.widths[i] = 0;
        for (int i = 0; i < kMaxLayoutFields; ++i)
            if (layout.widths[i] > 0) parser.widths[fields++] = layout.widths[i];
        for (int i = 0; i < kMaxLayoutFields; ++i) parser.kinds[i] = parser.GetFieldKind(sample, i);
    }
    RaiseImportKinds(session, fields);
    session.columnCount = fields;
    doc.m_pImport = &session;
    SetImportTitles(doc, session, fields);
    doc.UpdateAllViews(nullptr);
    return true;
}

}  // namespace orv
