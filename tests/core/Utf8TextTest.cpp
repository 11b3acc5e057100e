// Character boundaries of UTF-8 text cut to fit.

#include <gtest/gtest.h>

#include "core/Utf8Text.h"

TEST(Utf8Text, BoundariesNeverSplitACharacter) {
    const std::string s = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"; // a é € 😀 z
    const std::size_t expect[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 11};
    for (std::size_t n = 0; n <= s.size(); ++n) EXPECT_EQ(Utf8Text::floorBoundary(s, n), expect[n]) << n;
    EXPECT_EQ(Utf8Text::firstCharLength(s.substr(1)), 2u);
    EXPECT_EQ(Utf8Text::firstCharLength(s.substr(6)), 4u);
    EXPECT_EQ(Utf8Text::firstCharLength(""), 0u);

    std::string t = s;
    Utf8Text::popBack(t);
    EXPECT_EQ(t, s.substr(0, 10));
    Utf8Text::popBack(t);
    EXPECT_EQ(t, s.substr(0, 6));
}

TEST(Utf8Text, StrayBytesCountAsCharacters) {
    // A lone continuation byte, a cut-short sequence and a lead byte at the end.
    const std::string s = "a\x80" "b\xc3" "c\xe2\x82";
    EXPECT_EQ(Utf8Text::floorBoundary(s, 2), 2u);
    EXPECT_EQ(Utf8Text::firstCharLength(s.substr(3)), 1u); // \xc3 before 'c'
    EXPECT_EQ(Utf8Text::floorBoundary(s, 6), 5u); // inside the cut-short \xe2\x82
    std::string t = "ab\xe2\x82";
    Utf8Text::popBack(t);
    EXPECT_EQ(t, "ab");
}
