/*
 * Checks the in-memory profile and the process-wide one. Absent keys read as the caller's default,
 * each value is kept per section and key, and integers are parsed with a fallback. The profile the
 * process uses can be replaced and reset.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/profile.h"

namespace {

TEST(Profile, MemoryProfileKeepsSectionsAndKeysApart) {
    orv::MemoryProfile mem;
    // All calls go through the IProfile interface, so these are the behaviours any profile user
    // relies on.
    orv::IProfile& p = mem;  // as documents see it
    EXPECT_EQ(p.GetProfileString("Additional", "FBAT path", "none"), "none");
    EXPECT_EQ(p.GetProfileInt("Settings", "PreviewPages", 1), 1);
    EXPECT_TRUE(p.WriteProfileString("Additional", "FBAT path", "/opt/fbat"));
    EXPECT_TRUE(p.WriteProfileInt("Settings", "PreviewPages", 2));
    // The same key in another section is a separate entry, so "Additional" still reads "/opt/fbat"
    // below.
    EXPECT_TRUE(p.WriteProfileString("Other", "FBAT path", "x"));
    // With no default given, the stored value comes back.
    EXPECT_EQ(p.GetProfileString("Additional", "FBAT path"), "/opt/fbat");
    EXPECT_EQ(p.GetProfileInt("Settings", "PreviewPages", 1), 2);
    // A value that is not a number, or one out of range, gives the default.
    p.WriteProfileString("Settings", "Bad", "abc");
    p.WriteProfileString("Settings", "Huge", "99999999999");
    p.WriteProfileString("Settings", "Negative", "-7");
    EXPECT_EQ(p.GetProfileInt("Settings", "Bad", 5), 5);
    EXPECT_EQ(p.GetProfileInt("Settings", "Huge", 5), 5);
    // A negative number is in range, so it is read as is rather than replaced by the default.
    EXPECT_EQ(p.GetProfileInt("Settings", "Negative", 5), -7);
}

TEST(Profile, ProcessProfileCanBeReplacedAndReset) {
    auto own = std::make_unique<orv::MemoryProfile>();
    own->WriteProfileString("Additional", "QTDT path", "/q");
    orv::SetProfile(std::move(own));
    EXPECT_EQ(orv::GetProfile().GetProfileString("Additional", "QTDT path"), "/q");
    // Passing null drops the profile installed above, so its key reads back as the default.
    orv::SetProfile(nullptr);
    EXPECT_EQ(orv::GetProfile().GetProfileString("Additional", "QTDT path", "-"), "-");
}

}  // namespace
