// The archive against byte layouts written out by hand, and against corrupt input.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/archive.h"

using orv::CArchive;
using orv::CArchiveException;
using orv::CObject;

namespace {

using Bytes = std::vector<uint8_t>;

// Live instances of the test classes, so a test can see that nothing was leaked.
int g_live = 0;

// A serializable leaf holding one 32-bit value, stored as four little-endian bytes (the value 7 is
// 07 00 00 00 in kGraph); each constructor and the destructor adjust g_live, so a test can compare
// counts before and after a load.
class CTestLeaf : public CObject {
    DECLARE_SERIAL(CTestLeaf)
public:
    CTestLeaf() { ++g_live; }
    explicit CTestLeaf(int32_t v) : value(v) { ++g_live; }
    ~CTestLeaf() override { --g_live; }
    // The same member is written or read depending on IsStoring, so storing and loading use one
    // layout and cannot drift apart.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    int32_t value = 0;
};

// A node: its name, an owned list of child nodes, and a non-owning link to any object.
class CTestNode : public CObject {
    DECLARE_SERIAL(CTestNode)
public:
    CTestNode() { ++g_live; }
    explicit CTestNode(std::string n) : name(std::move(n)) { ++g_live; }
    ~CTestNode() override { --g_live; }
    // Fields go name, child list, link, and loading must follow that order exactly; in kGraph the
    // root "R" is 01 'R' (length, bytes), then 02 00 (two children), then its children, then 00 00
    // (null link).
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << name;
            orv::StoreObList(ar, children);
            ar.WriteObject(link);
        } else {
            ar >> name;
            orv::LoadObList(ar, children);
            // ReadObject yields either an object read earlier (a back reference) or a newly
            // created one; only the new case needs an owner.
            link = ar.ReadObject();
            // A link is meant to point at an object read before; a new one is kept so it
            // is not leaked.
            if (link != nullptr && !ar.LastWasBackReference()) ownedLink.reset(link);
        }
    }
    std::string name;
    std::vector<std::unique_ptr<CTestNode>> children;
    // Not owned: after loading it may point at an ancestor, a sibling or any earlier object, and
    // must never be deleted through this pointer.
    CObject* link = nullptr;
    // Holds the link only when it was created by this read, so such an object is freed together
    // with the node instead of leaking.
    std::unique_ptr<CObject> ownedLink;
};

// A class that cannot be created by name.
class CTestAbstract : public CObject {
public:
    // The class record is built by hand rather than through the serial macros; a stored class name
    // of CTestAbstract is still found by name but is refused with badClass in
    // CorruptInputsFailCleanly.
    static const orv::CRuntimeClass classRecord;
    const orv::CRuntimeClass* GetRuntimeClass() const override { return &classRecord; }
};
const orv::CRuntimeClass CTestAbstract::classRecord = {"CTestAbstract", 0, nullptr, &CObject::classRecord};
// The comma expression registers the class during static initialization, before any test runs; the
// bool exists only to hold that side effect.
const bool g_abstractRegistered = (orv::RegisterRuntimeClass(&CTestAbstract::classRecord), true);

}  // namespace

// The last argument is the schema; a stored class header carrying schema 1 instead of 0 is refused
// with badSchema in CorruptInputsFailCleanly.
IMPLEMENT_SERIAL(CTestLeaf, CObject, 0)
IMPLEMENT_SERIAL(CTestNode, CObject, 0)

namespace {

// Joins the parts in order into one buffer, so expected layouts can be written piece by piece.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Raw bytes of s with no length prefix and no terminator; class names use it after their own
// explicit WORD length.
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

template <class F>
Bytes Store(F f) {
    Bytes out;
    CArchive ar(out);
    f(ar);
    return out;
}

// ---- primitives, strings, counts ----

TEST(Archive, PrimitivesAreLittleEndian) {
    // Worked examples: int16 -2 is FE FF, int32 -2 is FE FF FF FF, 0x01020304 is 04 03 02 01, and
    // 1.0f is the IEEE bit pattern 0x3F800000 written low byte first.
    Bytes b = Store([](CArchive& ar) {
        ar << uint8_t{0xAB} << int8_t{-2} << uint16_t{0x1234} << int16_t{-2} << int32_t{-2}
           << uint32_t{0x01020304} << 1.0f << 1.0 << -2.5;
    });
    const Bytes expected = {0xAB, 0xFE, 0x34, 0x12, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF,
                            0x04, 0x03, 0x02, 0x01,                               // DWORD
                            0x00, 0x00, 0x80, 0x3F,                               // 1.0f
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,       // 1.0
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0};      // -2.5
    EXPECT_EQ(b, expected);

    CArchive in(b.data(), b.size());
    uint8_t u8; int8_t i8; uint16_t u16; int16_t i16; int32_t i32; uint32_t u32; float f; double d1, d2;
    in >> u8 >> i8 >> u16 >> i16 >> i32 >> u32 >> f >> d1 >> d2;
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u32, 0x01020304u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d1, 1.0);
    EXPECT_EQ(d2, -2.5);
    EXPECT_EQ(in.Remaining(), 0u);
    // Once everything has been consumed, one more read throws instead of yielding a stale value.
    EXPECT_THROW(in >> u8, CArchiveException);
}

TEST(Archive, StringLengthPrefixes) {
    struct Case {
        size_t length;
        Bytes prefix;
    };
    // A length below 255 takes one byte. 255 writes FF and then a WORD (FF 00). A WORD of FFFF
    // escapes to a DWORD, so 0x10000 becomes FF FF FF 00 00 01 00. A WORD of FFFE is reserved, so
    // 0xFFFE itself goes through the DWORD form as well.
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string s(c.length, 'x');
        // 0xE9 alone is not valid UTF-8, yet it is written and read back unchanged, showing that
        // storing does no conversion.
        if (c.length > 0) s.back() = '\xE9';  // bytes are stored as they are
        Bytes b = Store([&](CArchive& ar) { ar << s; });
        // The total size is the prefix plus exactly one byte per character.
        ASSERT_EQ(b.size(), c.prefix.size() + c.length);
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), b.begin()));
        EXPECT_TRUE(std::equal(s.begin(), s.end(), b.begin() + c.prefix.size(),
                               [](char x, uint8_t y) { return static_cast<uint8_t>(x) == y; }));
        CArchive in(b.data(), b.size());
        std::string back;
        in >> back;
        EXPECT_EQ(back, s);
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(Archive, Utf16StringsAreReadAsUtf8) {
    struct Case {
        Bytes in;
        std::string out;
    };
    // A UTF-16 string starts with FF, then FE FF (the WORD 0xFFFE), then a character count in the
    // same byte/WORD form, then two bytes per unit. Reading converts it to UTF-8: 0xE9 0x00 is
    // U+00E9, giving C3 A9, and 0xAC 0x20 is U+20AC, giving E2 82 AC.
    const Case cases[] = {
        // "hé€": h, U+00E9, U+20AC
        {{0xFF, 0xFE, 0xFF, 0x03, 'h', 0x00, 0xE9, 0x00, 0xAC, 0x20}, "h\xC3\xA9\xE2\x82\xAC"},
        // U+1F600 as a surrogate pair
        {{0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
        // a lone high surrogate becomes U+FFFD
        {{0xFF, 0xFE, 0xFF, 0x01, 0x3D, 0xD8}, "\xEF\xBF\xBD"},
        // empty
        {{0xFF, 0xFE, 0xFF, 0x00}, ""},
        // length with a WORD prefix (2 characters)
        {{0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00, 'o', 0x00, 'k', 0x00}, "ok"},
    };
    for (const auto& c : cases) {
        CArchive in(c.in.data(), c.in.size());
        std::string s;
        in >> s;
        EXPECT_EQ(s, c.out);
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(Archive, CountPrefixes) {
    struct Case {
        uint32_t n;
        Bytes bytes;
    };
    // A count is a WORD, and the value FFFF escapes to a following DWORD: 0x12345 is FF FF 45 23
    // 01 00. A count of exactly 0xFFFF must therefore take the six-byte form.
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Bytes b = Store([&](CArchive& ar) { ar.WriteCount(c.n); });
        EXPECT_EQ(b, c.bytes);
        // Followed by one byte an element the count is accepted; one byte short, refused.
        b.resize(b.size() + c.n, 0);
        CArchive in(b.data(), b.size());
        // ReadCount checks the count against the bytes left, so n elements need at least n more
        // bytes.
        EXPECT_EQ(in.ReadCount(), c.n);
        if (c.n > 0) {
            CArchive shortIn(b.data(), b.size() - 1);
            EXPECT_THROW(shortIn.ReadCount(), CArchiveException);
            CArchive wideIn(b.data(), b.size());
            // With an argument of 2, the same n trailing bytes are refused where ReadCount()
            // accepted them.
            EXPECT_THROW(wideIn.ReadCount(2), CArchiveException);
        }
    }
}

// ---- objects ----

// root "R" with children A and B; A links back to root (an object still being written).
// Then a leaf, the leaf again, A again and null.
const Bytes kGraph = Cat({
    {0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00}, Str("CTestNode"),  // class index 1
    {0x01, 'R', 0x02, 0x00},                                 // root = 2: name, 2 children
    {0x01, 0x80, 0x01, 'A', 0x00, 0x00, 0x02, 0x00},         // A = 3, link -> 2
    {0x01, 0x80, 0x01, 'B', 0x00, 0x00, 0x00, 0x00},         // B = 4, link null
    {0x00, 0x00},                                            // root's link null
    {0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00}, Str("CTestLeaf"),  // class index 5
    {0x07, 0x00, 0x00, 0x00},                                // leaf = 6
    {0x06, 0x00},                                            // leaf again
    {0x03, 0x00},                                            // A again
    {0x00, 0x00},                                            // null
});

// Holds everything ReadGraph reads. Only root and leaf own their objects; leafAgain and aAgain
// point into them. null starts as a non-null marker, so a test can tell it was actually set to
// nullptr.
struct Graph {
    std::unique_ptr<CTestNode> root;
    std::unique_ptr<CTestLeaf> leaf;
    CObject* leafAgain = nullptr;
    CObject* aAgain = nullptr;
    CObject* null = reinterpret_cast<CObject*>(1);
};

// Reads back in the order kGraph was written. Passing a runtime class makes ReadObject check the
// stored object's class, and every byte must be consumed.
Graph ReadGraph(const Bytes& b) {
    CArchive in(b.data(), b.size());
    Graph g;
    g.root.reset(static_cast<CTestNode*>(in.ReadObject(RUNTIME_CLASS(CTestNode))));
    g.leaf.reset(static_cast<CTestLeaf*>(in.ReadObject(RUNTIME_CLASS(CTestLeaf))));
    g.leafAgain = in.ReadObject();
    // The third read is tag 06 00, which is index 6, the leaf read just before.
    EXPECT_TRUE(in.LastWasBackReference());
    g.aAgain = in.ReadObject(RUNTIME_CLASS(CTestNode));
    g.null = in.ReadObject();
    EXPECT_EQ(in.Remaining(), 0u);
    return g;
}

// One index counter serves both classes and objects: CTestNode = 1, root = 2, A = 3, B = 4,
// CTestLeaf = 5, leaf = 6. A new class is FF FF, a schema WORD, then the name. 01 80 means a new
// object of class 1, a plain WORD is a back reference, and 00 00 is null. The root gets index 2
// before its fields are written, so A's link to it is already 02 00.
TEST(Archive, ObjectTagsAndSharedIndexCounter) {
    CTestNode root("R");
    root.children.push_back(std::make_unique<CTestNode>("A"));
    root.children.push_back(std::make_unique<CTestNode>("B"));
    root.children[0]->link = &root;
    CTestLeaf leaf(7);
    Bytes b = Store([&](CArchive& ar) {
        ar.WriteObject(&root);
        ar.WriteObject(&leaf);
        ar.WriteObject(&leaf);
        ar.WriteObject(root.children[0].get());
        ar.WriteObject(nullptr);
    });
    EXPECT_EQ(b, kGraph);

    const int before = g_live;
    {
        Graph g = ReadGraph(kGraph);
        ASSERT_TRUE(g.root && g.leaf);
        EXPECT_EQ(g.root->name, "R");
        ASSERT_EQ(g.root->children.size(), 2u);
        CTestNode* a = g.root->children[0].get();
        EXPECT_EQ(a->name, "A");
        EXPECT_EQ(a->link, g.root.get());
        EXPECT_EQ(g.root->children[1]->name, "B");
        EXPECT_EQ(g.root->children[1]->link, nullptr);
        EXPECT_EQ(g.leaf->value, 7);
        EXPECT_EQ(g.leafAgain, g.leaf.get());
        EXPECT_EQ(g.aAgain, a);
        EXPECT_EQ(g.null, nullptr);
        // Four objects were created: root, A, B and the leaf. Back references create none.
        EXPECT_EQ(g_live, before + 4);
    }
    // Leaving the scope deletes everything the load created.
    EXPECT_EQ(g_live, before);
}

// A 15-bit tag cannot hold indices from 0x7FFF up, so the tag 7FFF escapes to a DWORD. Object
// 0x7FFF is FF 7F FF 7F 00 00, and class 0x8002 is FF 7F 02 80 00 80, with bit 31 marking a class.
// 0x7FFE still fits in the short form as FE 7F.
TEST(Archive, LargeIndicesUseTheEscapeTag) {
    // A list of 0x8000 leaves: class = 1, leaves = 2 .. 0x8001.
    constexpr uint32_t kLeaves = 0x8000;
    std::vector<std::unique_ptr<CTestLeaf>> leaves;
    for (uint32_t i = 0; i < kLeaves; ++i) leaves.push_back(std::make_unique<CTestLeaf>(static_cast<int32_t>(i)));
    // Empty nodes store five bytes: 00 (empty name), 00 00 (no children) and 00 00 (null link).
    CTestNode n1, n2;
    Bytes b = Store([&](CArchive& ar) {
        orv::StoreObList(ar, leaves);
        // leaves[i] received index i + 2, because the class took index 1; hence the subtraction.
        ar.WriteObject(leaves[0x7FFE - 2].get());  // index 0x7FFE
        ar.WriteObject(leaves[0x7FFF - 2].get());  // index 0x7FFF
        ar.WriteObject(leaves[0x8000 - 2].get());  // index 0x8000
        ar.WriteObject(&n1);                        // class 0x8002, object 0x8003
        ar.WriteObject(&n2);                        // known class 0x8002, object 0x8004
        ar.WriteObject(&n2);                        // back reference 0x8004
    });
    // Head: count, first leaf with its new class, second leaf with the class tag 0x8001.
    const Bytes head = Cat({{0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00},
                            Str("CTestLeaf"),
                            {0x00, 0x00, 0x00, 0x00, 0x01, 0x80, 0x01, 0x00, 0x00, 0x00}});
    ASSERT_GT(b.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), b.begin()));
    const Bytes tail = Cat({
        {0xFE, 0x7F},                                                        // index 0x7FFE
        {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00},                                // index 0x7FFF
        {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00},                                // index 0x8000
        {0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00}, Str("CTestNode"),              // class 0x8002
        {0x00, 0x00, 0x00, 0x00, 0x00},                                      // n1's fields
        {0xFF, 0x7F, 0x02, 0x80, 0x00, 0x80},                                // class ref 0x8002
        {0x00, 0x00, 0x00, 0x00, 0x00},                                      // n2's fields
        {0xFF, 0x7F, 0x04, 0x80, 0x00, 0x00},                                // object 0x8004
    });
    ASSERT_GT(b.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), b.end() - tail.size()));
    // After the first two leaves, each leaf is its class tag 01 80 plus four value bytes, which
    // makes 6 bytes apiece.
    EXPECT_EQ(b.size(), head.size() + (kLeaves - 2) * 6 + tail.size());

    CArchive in(b.data(), b.size());
    std::vector<std::unique_ptr<CTestLeaf>> back;
    orv::LoadObList(in, back);
    ASSERT_EQ(back.size(), kLeaves);
    EXPECT_EQ(back[12345]->value, 12345);
    EXPECT_EQ(in.ReadObject(), back[0x7FFE - 2].get());
    EXPECT_EQ(in.ReadObject(), back[0x7FFF - 2].get());
    EXPECT_EQ(in.ReadObject(), back[0x8000 - 2].get());
    std::unique_ptr<CObject> r1(in.ReadObject(RUNTIME_CLASS(CTestNode)));
    std::unique_ptr<CObject> r2(in.ReadObject(RUNTIME_CLASS(CTestNode)));
    // r2 is a new object even though its class was already known, so the read is not a back
    // reference.
    EXPECT_FALSE(in.LastWasBackReference());
    EXPECT_EQ(in.ReadObject(), r2.get());
    EXPECT_TRUE(in.LastWasBackReference());
    EXPECT_EQ(in.Remaining(), 0u);
}

// ---- hostile input ----

CArchiveException::Cause ReadGraphCause(const Bytes& b) {
    // Returns the cause of the first archive error. If nothing was thrown, the test is marked
    // failed.
    try {
        ReadGraph(b);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    ADD_FAILURE() << "no exception";
    return CArchiveException::generic;
}

TEST(Archive, EveryTruncationFailsCleanly) {
    const int before = g_live;
    // Tries every prefix of kGraph, from empty up to one byte short, so every field is cut at
    // every possible position.
    for (size_t n = 0; n < kGraph.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes cut(kGraph.begin(), kGraph.begin() + n);
        // Cut inside a list, the count itself is refused as too large for the rest.
        const auto cause = ReadGraphCause(cut);
        EXPECT_TRUE(cause == CArchiveException::endOfFile || cause == CArchiveException::badCount) << cause;
        // Objects partly built when the error struck must all have been freed.
        EXPECT_EQ(g_live, before);
    }
}

TEST(Archive, CorruptInputsFailCleanly) {
    const Bytes nodeClass = Cat({{0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00}, Str("CTestNode")});
    const Bytes leafClass = Cat({{0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00}, Str("CTestLeaf")});
    const Bytes leafObject = Cat({leafClass, {0x07, 0x00, 0x00, 0x00}});  // class 1, object 2
    using C = CArchiveException;
    struct Case {
        const char* what;
        Bytes bytes;
        C::Cause cause;
    };
    // "huge child count" reads an empty name, then FF FF followed by the DWORD 0x7FFFFFFF, far
    // more children than bytes remain, so it is refused as badCount. "class reference 0" and
    // "reference to nothing yet" name indices that were never assigned. The other index cases
    // point a class tag at an object or an object tag at a class.
    const Case cases[] = {
        {"huge child count", Cat({nodeClass, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00}}), C::badCount},
        {"unknown class", Cat({{0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00}, Str("CNoSuch"), {0, 0, 0, 0}}), C::badClass},
        {"schema 1", Cat({{0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}, Str("CTestLeaf"), {0, 0, 0, 0}}), C::badSchema},
        {"empty class name", {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, C::badClass},
        {"class name past the end", Cat({{0xFF, 0xFF, 0x00, 0x00, 0x20, 0x00}, Str("CTestLeaf")}), C::endOfFile},
        {"abstract class", Cat({{0xFF, 0xFF, 0x00, 0x00, 0x0D, 0x00}, Str("CTestAbstract")}), C::badClass},
        {"string longer than the file", Cat({nodeClass, {0xFF, 0x00, 0x10, 'a', 'b'}}), C::endOfFile},
        {"utf-16 string longer than the file", Cat({nodeClass, {0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 'b', 0, 'c'}}),
         C::endOfFile},
        {"reference to nothing yet", {0x05, 0x00}, C::badIndex},
        {"object reference to a class", Cat({leafObject, {0x01, 0x00}}), C::badIndex},
        {"class reference to an object", Cat({leafObject, {0x02, 0x80, 0, 0, 0, 0}}), C::badIndex},
        {"class reference 0", {0x00, 0x80}, C::badIndex},
        {"big object reference to a class", Cat({leafObject, {0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00}}), C::badIndex},
        {"big class reference to an object", Cat({leafObject, {0xFF, 0x7F, 0x02, 0x00, 0x00, 0x80, 0, 0, 0, 0}}),
         C::badIndex},
        {"big reference past the map", Cat({leafObject, {0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}}), C::badIndex},
        // a root whose child list holds a leaf
        {"wrong class in a list", Cat({nodeClass, {0x00, 0x01, 0x00}, leafClass, {0, 0, 0, 0}}), C::badClass},
        // a root whose child list refers back to the root itself
        {"back reference in a list", Cat({nodeClass, {0x00, 0x01, 0x00, 0x02, 0x00}}), C::badIndex},
        // a root whose child list holds null
        {"null in a list", Cat({nodeClass, {0x00, 0x01, 0x00, 0x00, 0x00}}), C::badIndex},
        // the second child is cut short after the first was read
        {"second child broken",
         Cat({nodeClass, {0x00, 0x02, 0x00}, {0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x01, 0x80, 0x05}}),
         C::endOfFile},
    };
    // Each case reads at most two objects, and g_live must return to its starting value whatever
    // was thrown.
    const int before = g_live;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CArchive in(c.bytes.data(), c.bytes.size());
        try {
            std::unique_ptr<CObject> first(in.ReadObject());
            std::unique_ptr<CObject> second(in.ReadObject());
            ADD_FAILURE() << "no exception";
            // A back reference is owned by the earlier object, so it is released rather than
            // deleted a second time.
            if (in.LastWasBackReference()) (void)second.release();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
        }
        EXPECT_EQ(g_live, before);
    }
}

// The exception text must contain the unknown stored class name, so the user can tell which class
// is missing.
TEST(Archive, ErrorsNameTheClass) {
    const Bytes b = Cat({{0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00}, Str("CNoSuch")});
    CArchive in(b.data(), b.size());
    try {
        in.ReadObject();
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_NE(std::string(e.what()).find("CNoSuch"), std::string::npos) << e.what();
    }
}

// Each level is an empty name (00), a count of one (01 00) and a child tag 01 80 for class 1.
// Reading must stop with a generic error and free every node created so far.
TEST(Archive, DeepNestingFailsInsteadOfOverflowingTheStack) {
    // Every node holds one child node: 200000 levels.
    Bytes b = Cat({{0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00}, Str("CTestNode")});
    const Bytes level = {0x00, 0x01, 0x00, 0x01, 0x80};  // name "", one child, its tag
    for (int i = 0; i < 200000; ++i) b.insert(b.end(), level.begin(), level.end());
    const int before = g_live;
    CArchive in(b.data(), b.size());
    try {
        in.ReadObject();
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::generic) << e.what();
    }
    EXPECT_EQ(g_live, before);
}

// Fifty levels must load, so whatever depth limit the reader enforces is above this.
TEST(Archive, NestingOfRealFilesIsAccepted) {
    // A chain 50 nodes deep stores and loads.
    CTestNode root("0");
    CTestNode* at = &root;
    for (int i = 1; i < 50; ++i) {
        at->children.push_back(std::make_unique<CTestNode>(std::to_string(i)));
        at = at->children.back().get();
    }
    Bytes b = Store([&](CArchive& ar) { ar.WriteObject(&root); });
    CArchive in(b.data(), b.size());
    std::unique_ptr<CObject> back(in.ReadObject());
    const CTestNode* n = static_cast<const CTestNode*>(back.get());
    int depth = 1;
    while (!n->children.empty()) n = n->children[0].get(), ++depth;
    EXPECT_EQ(depth, 50);
    EXPECT_EQ(n->name, "49");
}

TEST(Archive, RegistryFindsClassesByStoredName) {
    EXPECT_EQ(orv::FindRuntimeClass("CTestLeaf"), RUNTIME_CLASS(CTestLeaf));
    EXPECT_EQ(orv::FindRuntimeClass("CNoSuch"), nullptr);
    // A second registration under a taken name leaves the first in place.
    static const orv::CRuntimeClass impostor = {"CTestLeaf", 0, nullptr, &CObject::classRecord};
    // The name is already taken, so this registration leaves the first record in place.
    orv::RegisterRuntimeClass(&impostor);
    EXPECT_EQ(orv::FindRuntimeClass("CTestLeaf"), RUNTIME_CLASS(CTestLeaf));
    // IsKindOf follows the base chain: CTestLeaf derives from CObject but not from CTestNode.
    EXPECT_TRUE(CTestLeaf().IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(CTestLeaf().IsKindOf(RUNTIME_CLASS(CTestNode)));
}

}  // namespace
