// Builds expected archive bytes field by field, the way the file layout spells them
// (little-endian integers, length-prefixed texts), for golden-byte tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/core/archive.h"

namespace orv::testing {

class Bytes {
public:
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& i32(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        return u8(u & 0xFF).u8((u >> 8) & 0xFF).u8((u >> 16) & 0xFF).u8(u >> 24);
    }
    Bytes& ints(std::initializer_list<int32_t> vs) {
        for (int32_t v : vs) i32(v);
        return *this;
    }
    Bytes& f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<int32_t>(u));
    }
    Bytes& f64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    Bytes& str(const std::string& s) {  // short texts only: one length byte
        u8(static_cast<uint8_t>(s.size()));
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    // A new class tag: 0xFFFF, schema 0, name length, name.
    Bytes& newClass(const std::string& name) {
        u16(0xFFFF).u16(0).u16(static_cast<uint16_t>(name.size()));
        for (char c : name) u8(static_cast<uint8_t>(c));
        return *this;
    }
    size_t size() const { return b.size(); }
    std::vector<uint8_t> b;
};

// The bytes an object's own Serialize writes.
inline std::vector<uint8_t> Stored(CObject& obj) {
    std::vector<uint8_t> out;
    CArchive ar(out);
    obj.Serialize(ar);
    return out;
}

// Loads obj from bytes with its own Serialize; true when every byte was consumed.
// Loads obj from the whole of bytes as an archive of a file of the given version would.
inline bool LoadAll(CObject& obj, const std::vector<uint8_t>& bytes, int32_t fileVersion = 8) {
    CArchive ar(bytes.data(), bytes.size());
    ar.SetFileVersion(fileVersion);
    obj.Serialize(ar);
    return ar.Remaining() == 0;
}

}  // namespace orv::testing
