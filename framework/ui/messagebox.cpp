#include "framework/ui/messagebox.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/core/msgbox.h"
#include "framework/ui/services.h"

namespace orv {

QString MessageBoxDisplayText(const std::string& bytes) {
    const QList<uint> points = ToQt(bytes).toUcs4();
    QString out;
    out.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t cp = points[i];
        if (cp == U'\r' && i + 1 < points.size() && points[i + 1] == U'\n') {
            // "\r\n", the line end the messages are written with; a lone "\r" comes from
            // data and is shown escaped.
            out += QChar(u'\n');
            ++i;
            continue;
        }
        if (cp == U'\n' || cp == U'\t') {
            out += QChar(static_cast<char16_t>(cp));
            continue;
        }
        switch (QChar::category(cp)) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Other_Surrogate:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                out += cp < 0x100 ? QString::asprintf("\\x%02X", static_cast<unsigned>(cp))
                                  : QString::asprintf("\\u%04X", static_cast<unsigned>(cp));
                break;
            default: out += QString::fromUcs4(&cp, 1); break;
        }
    }
    return out;
}

CMessageBoxDialog::CMessageBoxDialog(const std::string& text, const std::string& caption, unsigned flags,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName("MessageBox");
    setWindowTitle(ToQt(caption));
    setModal(true);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    bool hasIcon = true;
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
    switch (flags & MB_ICONMASK) {
        case MB_ICONHAND: pixmap = QStyle::SP_MessageBoxCritical; break;
        case MB_ICONQUESTION: pixmap = QStyle::SP_MessageBoxQuestion; break;
        case MB_ICONEXCLAMATION: pixmap = QStyle::SP_MessageBoxWarning; break;
        case MB_ICONASTERISK: pixmap = QStyle::SP_MessageBoxInformation; break;
        default: hasIcon = false; break;
    }
    if (hasIcon) {
        auto* icon = new QLabel(this);
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(size, size));
        grid->addWidget(icon, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    }

    // The text is a read-only text field that looks like a label: it wraps anywhere (a long
    // path or a run of bytes has no blanks) and scrolls when the screen has no room for it.
    m_text = new QTextEdit(this);
    m_text->setObjectName("text");
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFocusPolicy(Qt::ClickFocus);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->document()->setDocumentMargin(0);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    m_text->setPalette(palette);
    m_text->setPlainText(MessageBoxDisplayText(text));
    grid->addWidget(m_text, 0, 1);

    struct B {
        QDialogButtonBox::StandardButton qt;
        int id;
    };
    std::vector<B> buttons;
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = {{QDialogButtonBox::Ok, IDOK}, {QDialogButtonBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QDialogButtonBox::Abort, IDABORT},
                       {QDialogButtonBox::Retry, IDRETRY},
                       {QDialogButtonBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QDialogButtonBox::Yes, IDYES}, {QDialogButtonBox::No, IDNO}, {QDialogButtonBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: buttons = {{QDialogButtonBox::Yes, IDYES}, {QDialogButtonBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QDialogButtonBox::Retry, IDRETRY}, {QDialogButtonBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QDialogButtonBox::Ok, IDOK}}; break;
    }
    m_buttonBox = new QDialogButtonBox(this);
    for (const B& b : buttons) {
        QPushButton* button = m_buttonBox->addButton(b.qt);
        m_buttons.push_back({button, b.id});
        const int id = b.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            m_answer = id;
            accept();
        });
    }
    grid->addWidget(m_buttonBox, 1, 0, 1, 2);

    const size_t def = (flags & MB_DEFBUTTON2) && m_buttons.size() > 1 ? 1 : 0;
    if (auto* button = qobject_cast<QPushButton*>(m_buttons[def].button)) {
        button->setDefault(true);
        button->setFocus();
    }
    // Escape and the window's close button answer Cancel where there is one, else No, else
    // Abort, else the only button, as the platform's boxes did.
    for (int id : {IDCANCEL, IDNO, IDABORT})
        if (m_escapeAnswer == 0 && Button(id) != nullptr) m_escapeAnswer = id;
    if (m_escapeAnswer == 0 && m_buttons.size() == 1) m_escapeAnswer = m_buttons[0].id;
    m_answer = m_escapeAnswer != 0 ? m_escapeAnswer : DefaultAnswer(flags);

    FitToScreen();
}

QString CMessageBoxDialog::text() const { return m_text->toPlainText(); }

QAbstractButton* CMessageBoxDialog::Button(int id) const {
    for (const Choice& c : m_buttons)
        if (c.id == id) return c.button;
    return nullptr;
}

void CMessageBoxDialog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && !m_text->textCursor().hasSelection()) {
        QGuiApplication::clipboard()->setText(text());
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMessageBoxDialog::reject() {
    if (m_escapeAnswer == 0) return;  // a box without such a button waits for one
    m_answer = m_escapeAnswer;
    QDialog::reject();
}

void CMessageBoxDialog::FitToScreen() {
    ensurePolished();
    m_text->ensurePolished();
    QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect avail = screen->availableGeometry();

    // As wide as the longest line up to half the screen (500 at most), wrapped beyond that.
    // Measured on a copy of the text: the field lays its own document out to its width.
    std::unique_ptr<QTextDocument> probe(m_text->document()->clone());
    probe->setDefaultFont(m_text->font());
    probe->setDocumentMargin(0);
    QTextOption option = probe->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    probe->setDefaultTextOption(option);
    probe->setTextWidth(-1);
    const int softLimit = std::max(100, std::min(avail.width() / 2, 500));
    const int width = std::clamp(static_cast<int>(std::ceil(probe->idealWidth())) + 1, 1, softLimit);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    probe->setDefaultTextOption(option);
    probe->setTextWidth(width);
    const int textHeight = static_cast<int>(std::ceil(probe->size().height()));

    // The room the text has: the screen less the buttons, the box's margins and the window's
    // frame and title bar.
    const QMargins margins = layout()->contentsMargins();
    const int spacing = std::max(0, static_cast<QGridLayout*>(layout())->verticalSpacing());
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int frame = 2 * std::max(4, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
    const int room = avail.height() - titleBar - frame - margins.top() - margins.bottom() - spacing -
                     m_buttonBox->sizeHint().height();
    const int lines = QFontMetrics(m_text->font()).lineSpacing();
    m_scrolls = textHeight + 2 > room;
    const int shown = m_scrolls ? std::max(room, 3 * lines) : textHeight + 2;
    const int scrollBar = m_scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    m_text->setVerticalScrollBarPolicy(m_scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_text->setFixedSize(width + scrollBar + 2 * m_text->frameWidth(), shown + 2 * m_text->frameWidth());
}

void CMessageBoxDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the window that asked, at the size the box has now that its layout is done
    // (it was placed before), and the whole window, title bar and buttons, inside the
    // screen's free area.
    QScreen* s = screen();
    if (s == nullptr) return;
    const QRect avail = s->availableGeometry();
    QRect outer = frameGeometry();
    if (parentWidget() != nullptr && !event->spontaneous()) {
        const QPoint centre = parentWidget()->window()->frameGeometry().center();
        const QPoint shift = centre - outer.center();
        if (!shift.isNull()) {
            move(pos() + shift);
            outer = frameGeometry();
        }
    }
    const int x = std::clamp(outer.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - outer.height()));
    if (x != outer.x() || y != outer.y()) move(pos() + QPoint(x - outer.x(), y - outer.y()));
}

}  // namespace orv
