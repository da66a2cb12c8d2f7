// Object serialisation, byte-compatible with the archives the Windows program wrote
// (.smp, .sim and .set files). Little-endian. Layout of strings, counts, object tags
// and the class/object index map: see DESIGN.md, "The archive".
//
// Loading is hostile-input safe: every length and count is checked against what remains
// of the input; corruption throws CArchiveException, which the document's load catches
// (it never leaves the document layer). A partially read object is deleted before the
// exception leaves ReadObject.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv {

class CArchive;
class CObject;

// Run-time class record: the stored class name, its schema and its factory.
struct CRuntimeClass {
    const char* m_lpszClassName;
    uint16_t m_wSchema;
    CObject* (*m_pfnCreateObject)();  // null for abstract classes
    const CRuntimeClass* m_pBaseClass;  // null for CObject itself
    bool IsDerivedFrom(const CRuntimeClass* base) const {
        for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
            if (c == base) return true;
        return false;
    }
};

// Base of every persistent class.
class CObject {
public:
    virtual ~CObject() = default;
    static const CRuntimeClass classRecord;  // "CObject", the root of every chain
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classRecord; }
    virtual void Serialize(CArchive& ar);  // stores nothing
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

// Registry of run-time classes by stored name.
void RegisterRuntimeClass(const CRuntimeClass* cls);
const CRuntimeClass* FindRuntimeClass(const std::string& name);

// In the class declaration:   DECLARE_SERIAL(CObInd)
// In exactly one .cpp:        IMPLEMENT_SERIAL(CObInd, CObject, 0)
// (the class must be default-constructible; the second argument is its direct base,
// CObject or another serial class).
#define DECLARE_SERIAL(cls)                                                       \
public:                                                                           \
    static const ::orv::CRuntimeClass classRecord;                                \
    static ::orv::CObject* CreateObject();                                        \
    const ::orv::CRuntimeClass* GetRuntimeClass() const override { return &classRecord; }

#define IMPLEMENT_SERIAL(cls, base, schema)                                                    \
    ::orv::CObject* cls::CreateObject() { return new cls; }                                     \
    const ::orv::CRuntimeClass cls::classRecord = {#cls, static_cast<uint16_t>(schema),         \
                                                   &cls::CreateObject, &base::classRecord};    \
    namespace {                                                                                 \
    const bool cls##_registered_ = (::orv::RegisterRuntimeClass(&cls::classRecord), true);     \
    }

#define RUNTIME_CLASS(cls) (&cls::classRecord)

class CArchiveException : public std::runtime_error {
public:
    enum Cause { endOfFile, badClass, badSchema, badIndex, badCount, generic };
    CArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause m_cause;
};

class CArchive {
public:
    // An archive that stores into a byte buffer.
    explicit CArchive(std::vector<uint8_t>& storeInto);
    // An archive that loads from bytes (not copied; they must outlive the archive).
    CArchive(const uint8_t* data, size_t size);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_store != nullptr; }
    bool IsLoading() const { return m_store == nullptr; }

    // Primitives (BYTE, WORD, short, LONG/int, DWORD, float, double).
    CArchive& operator<<(uint8_t v);
    CArchive& operator<<(int8_t v);
    CArchive& operator<<(uint16_t v);
    CArchive& operator<<(int16_t v);
    CArchive& operator<<(int32_t v);
    CArchive& operator<<(uint32_t v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const std::string& s);  // length-prefixed byte string
    CArchive& operator>>(uint8_t& v);
    CArchive& operator>>(int8_t& v);
    CArchive& operator>>(uint16_t& v);
    CArchive& operator>>(int16_t& v);
    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(uint32_t& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(std::string& s);  // a UTF-16 string on input is converted to UTF-8

    // Raw bytes.
    void Write(const void* p, size_t n);
    void Read(void* p, size_t n);  // throws endOfFile when fewer than n bytes remain

    // Count of a list or array: WORD, or WORD 0xFFFF + DWORD.
    void WriteCount(uint32_t n);
    // Refuses (badCount) a count larger than the bytes that remain: every element of a
    // stored list or array takes at least one byte.
    uint32_t ReadCount();
    // Reads a count of elements of at least minElementBytes each and refuses one that
    // cannot fit in what remains of the input.
    uint32_t ReadCount(size_t minElementBytes);

    // Object pointers: null, back reference, or class tag + the object's fields.
    void WriteObject(const CObject* obj);
    // Returns a new object (owned by the caller), an object read before in this archive
    // (a back reference, not owned), or nullptr. When expected is given, an object of a
    // class not derived from it is a badClass error.
    CObject* ReadObject(const CRuntimeClass* expected = nullptr);
    // True when the last ReadObject returned a back reference.
    bool LastWasBackReference() const { return m_lastBackRef; }

    size_t Remaining() const { return m_size - m_pos; }
    size_t Position() const { return m_pos; }
    void EnsureAvailable(size_t n) const;  // throws endOfFile

    // Version of the file this archive reads or writes, set by the document that owns the
    // file once it has read it; elements whose layout changed between versions consult it.
    // 0 until set.
    void SetFileVersion(int32_t version) { m_nFileVersion = version; }
    int32_t GetFileVersion() const { return m_nFileVersion; }

    // Set while a MarkerSet document's file (.set) is stored or loaded: the elements with
    // fields of their own in that file write and read them only then. Off by default.
    void SetMarkerSetFile(bool markerSet) { m_bMarkerSetFile = markerSet; }
    bool IsMarkerSetFile() const { return m_bMarkerSetFile; }

    // The last simulated likelihood-ratio test this archive loaded (an element of the
    // document being read; not owned), which the document takes as its simulated test.
    // Null until one is loaded.
    void SetLoadedSimulatedTest(CObject* test) { m_pLoadedSimulatedTest = test; }
    CObject* GetLoadedSimulatedTest() const { return m_pLoadedSimulatedTest; }

private:
    int32_t m_nFileVersion = 0;
    bool m_bMarkerSetFile = false;
    CObject* m_pLoadedSimulatedTest = nullptr;
    std::vector<uint8_t>* m_store = nullptr;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    uint32_t m_nextIndex = 1;  // one counter for classes and objects
    std::map<const CObject*, uint32_t> m_storedObjects;
    std::map<const CRuntimeClass*, uint32_t> m_storedClasses;
    std::vector<const CRuntimeClass*> m_loadedClasses;  // by index (entries for objects are null)
    std::vector<CObject*> m_loadedObjects;              // by index (entries for classes are null)
    bool m_lastBackRef = false;
    int m_depth = 0;  // objects being read inside one another
};

// An owning object list: stores its count, then each element as an object pointer.
// Loading accepts only new objects of class T or a class derived from it (null entries
// are refused too): a back
// reference or another class is a load error, and what was read so far is freed.
template <class T>
void StoreObList(CArchive& ar, const std::vector<std::unique_ptr<T>>& list) {
    ar.WriteCount(static_cast<uint32_t>(list.size()));
    for (const auto& p : list) ar.WriteObject(p.get());
}

template <class T>
void LoadObList(CArchive& ar, std::vector<std::unique_ptr<T>>& list) {
    // Every element takes at least a two-byte tag.
    uint32_t n = ar.ReadCount(2);
    std::vector<std::unique_ptr<T>> loaded;
    loaded.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        CObject* obj = ar.ReadObject(RUNTIME_CLASS(T));
        if (obj == nullptr || ar.LastWasBackReference())
            throw CArchiveException(CArchiveException::badIndex, "object list entry is not a new object");
        loaded.emplace_back(static_cast<T*>(obj));
    }
    list = std::move(loaded);
}

template <class T>
void SerializeObList(CArchive& ar, std::vector<std::unique_ptr<T>>& list) {
    if (ar.IsStoring())
        StoreObList(ar, list);
    else
        LoadObList(ar, list);
}

}  // namespace orv
