/*
 * Reads and writes a little-endian binary archive. A storing CArchive appends bytes to a vector
 * the caller owns, and a loading CArchive reads from a caller-owned buffer and throws
 * CArchiveException on short data, bad counts or bad tags. Strings and counts carry short length
 * prefixes that are escaped to wider ones. WriteObject and ReadObject store each class name once
 * and each object once, and later occurrences become indices. Classes and objects draw their
 * indices from one shared counter, so the loader must add table entries in exactly the order the
 * writer handed out indices. Loading creates objects by class name, so every class must go through
 * RegisterRuntimeClass before any file is read.
 */
#include "framework/core/archive.h"
#include "framework/core/text.h"

#include <cstring>
#include <unordered_map>

namespace orv {

// The root class cannot be stored (schema 0xFFFF) and cannot be created by name.
const CRuntimeClass CObject::classRecord = {"CObject", 0xFFFF, nullptr, nullptr};

// The root class stores and loads no fields.
void CObject::Serialize(CArchive&) {}

namespace {

// Tags of the object stream.
constexpr uint16_t kNullTag = 0x0000;
// 0xFFFF opens a new class record, and a set 0x8000 bit marks a 16-bit class reference.
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
// 0x7FFF escapes to a 32-bit tag, in which 0x80000000 marks a class reference. Indices must stay
// at or below kMaxMapCount.
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kMaxMapCount = 0x7FFFFFFEu;

// Longest class name accepted on input: 63 characters, the limit of the archives the
// Windows program wrote and read; a longer name marks a damaged file.
constexpr uint16_t kMaxClassNameLength = 63;

// Objects nest through their Serialize calls; a hostile file could nest them until the
// stack overflows. Real files nest a handful of levels.
constexpr int kMaxNesting = 1000;

// A function-local static is built on first use, so registrations made during static
// initialization find it ready.
std::unordered_map<std::string, const CRuntimeClass*>& ClassRegistry() {
    static std::unordered_map<std::string, const CRuntimeClass*> registry;
    return registry;
}


// UTF-16LE code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const uint8_t* p, size_t units) {
    std::string out;
    // Reserves one byte per unit, the smallest possible output.
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = p[2 * i] | (p[2 * i + 1] << 8);
        // A high surrogate followed by a low one combines into one code point. Example: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            uint32_t v = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (v >= 0xDC00 && v < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate left over is replaced: a high one at the end or before a non-low unit, or a
        // lone low one.
        if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

[[noreturn]] void ThrowEof() {
    throw CArchiveException(CArchiveException::endOfFile, "unexpected end of file");
}

}  // namespace

void RegisterRuntimeClass(const CRuntimeClass* cls) {
    // A null class, or one without a name, is ignored. emplace keeps the first class under a name.
    if (cls == nullptr || cls->m_lpszClassName == nullptr) return;
    // A second class under a name already taken is a programming error; the first stays.
    ClassRegistry().emplace(cls->m_lpszClassName, cls);
}

const CRuntimeClass* FindRuntimeClass(const std::string& name) {
    const auto& registry = ClassRegistry();
    auto it = registry.find(name);
    // Returns null when no class was registered under the name.
    return it == registry.end() ? nullptr : it->second;
}

// Storing mode keeps a pointer to the vector, so the vector must outlive the archive.
CArchive::CArchive(std::vector<uint8_t>& storeInto) : m_store(&storeInto) {}

// Loading mode. A null buffer is treated as empty, so any read throws end of file.
CArchive::CArchive(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {
    // Index 0 is the null pointer.
    m_loadedClasses.push_back(nullptr);
    m_loadedObjects.push_back(nullptr);
}

// Throws a generic error in storing mode, and end of file when fewer than n bytes remain.
void CArchive::EnsureAvailable(size_t n) const {
    if (IsStoring())
        throw CArchiveException(CArchiveException::generic, "archive is not loading");
    if (n > Remaining()) ThrowEof();
}

void CArchive::Write(const void* p, size_t n) {
    if (!IsStoring()) throw CArchiveException(CArchiveException::generic, "archive is not storing");
    // The mode check comes first, so even an empty write on a loading archive throws.
    if (n == 0) return;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    m_store->insert(m_store->end(), b, b + n);
}

void CArchive::Read(void* p, size_t n) {
    // Checked before copying, so a short buffer throws without advancing m_pos.
    EnsureAvailable(n);
    if (n == 0) return;
    std::memcpy(p, m_data + m_pos, n);
    m_pos += n;
}

// ---- primitives, little-endian whatever the host ----

namespace {
template <class U>
void PutLE(CArchive& ar, U v) {
    uint8_t b[sizeof(U)];
    // Byte i holds bits 8i to 8i + 7, least significant first. Example: uint16_t 0x1234 is written
    // as 34 12.
    for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
    ar.Write(b, sizeof(U));
}
template <class U>
U GetLE(CArchive& ar) {
    uint8_t b[sizeof(U)];
    ar.Read(b, sizeof(U));
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return static_cast<U>(v);
}
}  // namespace

CArchive& CArchive::operator<<(uint8_t v) { PutLE<uint8_t>(*this, v); return *this; }
// Signed values travel as the unsigned bit pattern of the same width and are cast back on reading.
CArchive& CArchive::operator<<(int8_t v) { PutLE<uint8_t>(*this, static_cast<uint8_t>(v)); return *this; }
CArchive& CArchive::operator<<(uint16_t v) { PutLE<uint16_t>(*this, v); return *this; }
CArchive& CArchive::operator<<(int16_t v) { PutLE<uint16_t>(*this, static_cast<uint16_t>(v)); return *this; }
CArchive& CArchive::operator<<(int32_t v) { PutLE<uint32_t>(*this, static_cast<uint32_t>(v)); return *this; }
CArchive& CArchive::operator<<(uint32_t v) { PutLE<uint32_t>(*this, v); return *this; }
CArchive& CArchive::operator<<(float v) {
    uint32_t bits;
    // memcpy copies the IEEE bit pattern without breaking aliasing rules.
    std::memcpy(&bits, &v, sizeof bits);
    PutLE<uint32_t>(*this, bits);
    return *this;
}
CArchive& CArchive::operator<<(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutLE<uint64_t>(*this, bits);
    return *this;
}

CArchive& CArchive::operator>>(uint8_t& v) { v = GetLE<uint8_t>(*this); return *this; }
CArchive& CArchive::operator>>(int8_t& v) { v = static_cast<int8_t>(GetLE<uint8_t>(*this)); return *this; }
CArchive& CArchive::operator>>(uint16_t& v) { v = GetLE<uint16_t>(*this); return *this; }
CArchive& CArchive::operator>>(int16_t& v) { v = static_cast<int16_t>(GetLE<uint16_t>(*this)); return *this; }
CArchive& CArchive::operator>>(int32_t& v) { v = static_cast<int32_t>(GetLE<uint32_t>(*this)); return *this; }
CArchive& CArchive::operator>>(uint32_t& v) { v = GetLE<uint32_t>(*this); return *this; }
CArchive& CArchive::operator>>(float& v) {
    uint32_t bits = GetLE<uint32_t>(*this);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}
CArchive& CArchive::operator>>(double& v) {
    uint64_t bits = GetLE<uint64_t>(*this);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

// ---- strings ----

CArchive& CArchive::operator<<(const std::string& s) {
    const size_t n = s.size();
    // Below 255 the length is one byte. Below 0xFFFE it is 0xFF and a uint16_t, so 300 becomes FF
    // 2C 01. Longer lengths are FF FF FF and a uint32_t. The bytes follow without a terminator.
    if (n < 0xFF) {
        *this << static_cast<uint8_t>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(n);
    } else if (n < 0xFFFFFFFFu) {
        *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF) << static_cast<uint32_t>(n);
    } else {
        throw CArchiveException(CArchiveException::generic, "string too long to store");
    }
    Write(s.data(), n);
    return *this;
}

CArchive& CArchive::operator>>(std::string& s) {
    bool wide = false;
    uint8_t b;
    uint16_t w;
    uint32_t length;
    *this >> b;
    if (b < 0xFF) {
        length = b;
    } else {
        *this >> w;
        // The marker 0xFF FE FF introduces a UTF-16 string.
        if (w == 0xFFFE) {
            // A UTF-16 string: its length prefix follows again, counting 16-bit characters.
            wide = true;
            *this >> b;
            if (b < 0xFF) {
                length = b;
            } else {
                *this >> w;
            }
        }
        // Reached when the prefix byte read last was 0xFF: a wide string whose inner prefix is
        // long, or any narrow string of 255 bytes or more.
        if (b == 0xFF) {
            if (w < 0xFFFF)
                length = w;
            else
                *this >> length;  // 0xFFFFFFFF (a 64-bit length follows) never fits below
        }
    }
    // A wide length counts 16-bit units, so the byte count is doubled, and it is checked before
    // the buffer is touched.
    const size_t bytes = wide ? static_cast<size_t>(length) * 2 : length;
    EnsureAvailable(bytes);
    const uint8_t* p = m_data + m_pos;
    // Narrow bytes are copied unchanged, without any conversion.
    std::string value = wide ? Utf16ToUtf8(p, length) : std::string(reinterpret_cast<const char*>(p), bytes);
    m_pos += bytes;
    // s is assigned last, so it keeps its old value if anything before this throws.
    s = std::move(value);
    return *this;
}

// ---- counts ----

void CArchive::WriteCount(uint32_t n) {
    // Below 0xFFFF a count is one uint16_t, and otherwise FF FF and a uint32_t. Example: 70000
    // becomes FF FF 70 11 01 00.
    if (n < 0xFFFF) {
        *this << static_cast<uint16_t>(n);
    } else {
        *this << static_cast<uint16_t>(0xFFFF) << n;
    }
}

uint32_t CArchive::ReadCount() { return ReadCount(1); }

uint32_t CArchive::ReadCount(size_t minElementBytes) {
    uint16_t w;
    *this >> w;
    uint32_t n = w;
    if (w == 0xFFFF) *this >> n;
    if (minElementBytes == 0) minElementBytes = 1;
    // Rejects a count whose elements could not fit in the rest of the buffer. Example: with 4-byte
    // elements and 10 bytes left, the largest count allowed is 2. A minimum of zero is raised to 1
    // to avoid dividing by zero.
    if (n > Remaining() / minElementBytes)
        throw CArchiveException(CArchiveException::badCount,
                                "count " + std::to_string(n) + " exceeds the rest of the file");
    return n;
}

// ---- objects ----

void CArchive::WriteObject(const CObject* obj) {
    if (obj == nullptr) {
        *this << kNullTag;
        return;
    }
    auto found = m_storedObjects.find(obj);
    if (found != m_storedObjects.end()) {
        const uint32_t index = found->second;
        // An object already written is stored as its index alone, in 16 bits below 0x7FFF and
        // otherwise behind the 0x7FFF escape.
        if (index < kBigObjectTag) {
            *this << static_cast<uint16_t>(index);
        } else {
            *this << kBigObjectTag << index;
        }
        return;
    }

    const CRuntimeClass* cls = obj->GetRuntimeClass();
    // Schema 0xFFFF or a missing name marks a class that cannot be stored, such as CObject.
    if (cls->m_wSchema == 0xFFFF || cls->m_lpszClassName == nullptr)
        throw CArchiveException(CArchiveException::badClass, "class cannot be stored");
    auto known = m_storedClasses.find(cls);
    if (known != m_storedClasses.end()) {
        const uint32_t index = known->second;
        if (index < kBigObjectTag) {
            *this << static_cast<uint16_t>(kClassTag | index);
        } else {
            *this << kBigObjectTag << (kBigClassTag | index);
        }
    } else {
        // A first occurrence writes FFFF, the schema, a uint16_t name length and the name without
        // a terminator. The class takes an index from the same counter as objects.
        const size_t len = std::strlen(cls->m_lpszClassName);
        *this << kNewClassTag << cls->m_wSchema << static_cast<uint16_t>(len);
        Write(cls->m_lpszClassName, len);
        if (m_nextIndex > kMaxMapCount)
            throw CArchiveException(CArchiveException::generic, "too many objects in one archive");
        m_storedClasses[cls] = m_nextIndex++;
    }

    // The object is known before its fields are written, so a back reference to it from
    // inside its own fields works.
    if (m_nextIndex > kMaxMapCount)
        throw CArchiveException(CArchiveException::generic, "too many objects in one archive");
    // Registered before its fields are written, so a reference back to it from inside its fields
    // is written as an index.
    m_storedObjects[obj] = m_nextIndex++;
    // Serialize is non-const because it serves both directions.
    const_cast<CObject*>(obj)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
    if (IsStoring()) throw CArchiveException(CArchiveException::generic, "archive is not loading");
    // Set to true only when a back reference is returned.
    m_lastBackRef = false;

    uint16_t wordTag;
    *this >> wordTag;
    uint32_t tag;
    if (wordTag == kBigObjectTag)
        *this >> tag;
    else
        tag = (static_cast<uint32_t>(wordTag & kClassTag) << 16) | (wordTag & ~kClassTag & 0xFFFF);

    const size_t mapSize = m_loadedObjects.size();

    if (!(tag & kBigClassTag)) {
        // Null or an object read before.
        if (tag == 0) return nullptr;
        // The index must name an object slot. Class slots hold null in m_loadedObjects.
        if (tag >= mapSize || m_loadedObjects[tag] == nullptr)
            throw CArchiveException(CArchiveException::badIndex,
                                    "object reference " + std::to_string(tag) + " names no object read before");
        CObject* obj = m_loadedObjects[tag];
        if (expected != nullptr && !obj->IsKindOf(expected))
            throw CArchiveException(CArchiveException::badClass,
                                    std::string("object of class ") + obj->GetRuntimeClass()->m_lpszClassName +
                                        " where " + expected->m_lpszClassName + " is expected");
        m_lastBackRef = true;
        return obj;
    }

    const CRuntimeClass* cls = nullptr;
    if (wordTag == kNewClassTag) {
        uint16_t schema, len;
        *this >> schema >> len;
        if (len == 0 || len > kMaxClassNameLength) {
            // Checking the bytes first makes a truncated file report end of file instead of a bad
            // class name.
            EnsureAvailable(len);
            throw CArchiveException(CArchiveException::badClass,
                                    "class name of length " + std::to_string(len) + " in the file");
        }
        std::string name(len, '\0');
        Read(name.data(), len);
        cls = FindRuntimeClass(name);
        if (cls == nullptr)
            throw CArchiveException(CArchiveException::badClass, "unknown class " + name + " in the file");
        // The schema must match the registered one exactly, or loading stops.
        if (cls->m_wSchema != schema)
            throw CArchiveException(CArchiveException::badSchema,
                                    "class " + name + " stored with schema " + std::to_string(schema));
        if (m_nextIndex > kMaxMapCount)
            throw CArchiveException(CArchiveException::badIndex, "too many objects in the file");
        // A class takes one slot in both tables, with a null object, matching the index the writer
        // gave it.
        m_loadedClasses.push_back(cls);
        m_loadedObjects.push_back(nullptr);
        ++m_nextIndex;
    } else {
        const uint32_t index = tag & ~kBigClassTag;
        // Index 0, an index past the tables, or an object slot is rejected.
        if (index == 0 || index >= mapSize || m_loadedClasses[index] == nullptr)
            throw CArchiveException(CArchiveException::badIndex,
                                    "class reference " + std::to_string(index) + " names no class read before");
        cls = m_loadedClasses[index];
    }

    if (expected != nullptr && !cls->IsDerivedFrom(expected))
        throw CArchiveException(CArchiveException::badClass,
                                std::string("object of class ") + cls->m_lpszClassName + " where " +
                                    expected->m_lpszClassName + " is expected");
    if (cls->m_pfnCreateObject == nullptr)
        throw CArchiveException(CArchiveException::badClass,
                                std::string("class ") + cls->m_lpszClassName + " cannot be created");
    if (m_depth >= kMaxNesting)
        throw CArchiveException(CArchiveException::generic, "objects nested too deeply");
    if (m_nextIndex > kMaxMapCount)
        throw CArchiveException(CArchiveException::badIndex, "too many objects in the file");

    // The unique_ptr owns the new object until Serialize succeeds, so a throw destroys it.
    std::unique_ptr<CObject> obj(cls->m_pfnCreateObject());
    // Known before its fields are read, so references to it from inside its fields work.
    const size_t index = m_loadedObjects.size();
    m_loadedClasses.push_back(nullptr);
    m_loadedObjects.push_back(obj.get());
    ++m_nextIndex;
    ++m_depth;
    try {
        obj->Serialize(*this);
    } catch (...) {
        --m_depth;
        // Forget the object and everything read inside it (already freed by the unwinding
        // of its fields' loaders), so no entry points at freed memory.
        m_loadedClasses.resize(index);
        m_loadedObjects.resize(index);
        m_nextIndex = static_cast<uint32_t>(index);
        throw;
    }
    --m_depth;
    m_lastBackRef = false;
    // The caller owns the returned object.
    return obj.release();
}

}  // namespace orv
