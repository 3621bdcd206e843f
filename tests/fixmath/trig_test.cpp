// The trigonometry tables bit for bit, and the sines, cosines and headings built on them.
#include "fixmath/trig.h"

#include <gtest/gtest.h>

#include <cmath>

// The table splits a full turn into 4096 steps and scales sines by 65536. Entry 1, for example, is
// 100.53 before the floor and 100 after it.
TEST(TrigTables, EverySineEntryIsTheFloorOfItsValue) {
  for (int k = 0; k < kSineEntries; ++k) {
    const long double exact =
        std::sin(2.0L * 3.14159265358979323846264338327950288L * k / 4096.0L) * 65536.0L;
    ASSERT_EQ(SineTable[k], static_cast<int>(std::floor(exact + (k == 0 ? 0.5L : 0.0L))))
        << "k=" << k;
  }
}

// Entry i is the angle whose tangent is i / 1024, in units of 65536 to the full turn: entry 1 is
// 10.19, stored as 10.
TEST(TrigTables, EveryArctanEntryIsTheFloorOfItsValue) {
  for (int i = 0; i < kArctanEntries; ++i) {
    long double exact =
        std::atan(i / 1024.0L) * 65536.0L / (2.0L * 3.14159265358979323846264338327950288L);
    if (i == 1024) exact = 8192.0L;  // exactly 45 degrees; long double rounding may fall short
    ASSERT_EQ(ArctanTable[i], static_cast<int>(std::floor(exact))) << "i=" << i;
  }
}

// Fixed figures that do not lean on the maths library, unlike the two tests above. A -1 means that
// column is not checked in that row.
TEST(TrigTables, TellingRows) {
  struct Row {
    int index;
    int sine;
    int arctan;
  };
  const Row rows[] = {{1, 100, 10},       {2, 201, 20},      {256, 25079, 2555}, {512, 46340, 4836},
                      {768, 60547, 6711}, {1023, 65535, -1}, {1024, -1, 8192}};
  for (const Row& r : rows) {
    if (r.sine >= 0) {
      EXPECT_EQ(SineTable[r.index], r.sine) << "sine " << r.index;
    }
    if (r.arctan >= 0) {
      EXPECT_EQ(ArctanTable[r.index], r.arctan) << "arctan " << r.index;
    }
  }
}

struct DegreeCase {
  int deg;
  int sine;
  int cosine;
};

TEST(Trig, SineAndCosineOfDegrees) {
  // 359 degrees lands on step 4085, 11 short of the full turn. Its sine is entry 11 negated,
  // -1105, not the floor of the negative value, -1106. The out-of-range degrees 360, -1 and -90
  // give 0 for both functions, so 360 does not act as 0 degrees, whose cosine is 65536.
  const DegreeCase cases[] = {
      // 60 degrees lands on step 683 of 4096 (60.03 degrees), hence 56772 rather than 56755.
      {0, 0, 65536},       {30, 32738, 56772},   {45, 46340, 46340}, {60, 56772, 32738},
      {90, 65536, 0},      {120, 56772, -32738}, {180, 0, -65536},   {270, -65536, 0},
      {359, -1105, 65526}, {360, 0, 0},          {-1, 0, 0},         {-90, 0, 0},
  };
  for (const DegreeCase& c : cases) {
    EXPECT_EQ(sinDeg(c.deg), c.sine) << "sin " << c.deg;
    EXPECT_EQ(cosDeg(c.deg), c.cosine) << "cos " << c.deg;
  }
}

TEST(Trig, Angle16WrapsAndHitsTheQuarters) {
  EXPECT_EQ(sinAngle16(65535), 0);
  // A table step is 16 units, so 65528 is step 4095.5; it rounds up to 4096, which wraps to step
  // 0.
  EXPECT_EQ(sinAngle16(65528), 0);
  EXPECT_EQ(sinAngle16(16384), 65536);
  EXPECT_EQ(sinAngle16(49152), -65536);
  EXPECT_EQ(cosAngle16(0), 65536);
  EXPECT_EQ(cosAngle16(32768), -65536);
  EXPECT_EQ(cosAngle16(16384), 0);
  // Only the low 16 bits of an angle count.
  EXPECT_EQ(sinAngle16(65536 + 16384), 65536);
}

// Heading 0 points towards negative y and grows towards positive x, with half a turn written as
// -32768. The pair (768, -1024) has the ratio 0.75, so it reads arctan entry 768, which is 6711. A
// zero vector gives -32768 as well.
TEST(Trig, Headings) {
  struct Case {
    int x, y, heading;
  };
  const Case cases[] = {
      {0, -256, 0},        {256, 0, 16384},
      {256, 256, 24576},   {0, 256, -32768},
      {-256, 0, -16384},   {-256, -256, -8192},
      {768, -1024, 6711},  {0, 0, -32768},
      {-256, 256, -24576}, {1024, -768, 16384 - 6711},
  };
  for (const Case& c : cases) EXPECT_EQ(headingOf(c.x, c.y), c.heading) << c.x << "," << c.y;
}

// Here positive y is heading 0, the reverse of headingOf.
TEST(Trig, ScreenHeadingTurnsYOver) {
  EXPECT_EQ(screenHeading(1, 1), 8192);
  EXPECT_EQ(screenHeading(0, 1), 0);
  EXPECT_EQ(screenHeading(0, -1), -32768);
  EXPECT_EQ(screenHeading(0, 0), -32768);
  EXPECT_EQ(screenHeading(-1, 0), -16384);
}

TEST(Trig, ArctanRatioClampsOutOfContractArguments) {
  // Not multiples of 256: the index would run past the table; it is held at its end.
  EXPECT_EQ(arctanRatio(300, 511), ArctanTable[1024]);
  // With the larger argument first, the entry is taken from a quarter turn; both calls come to
  // 8192.
  EXPECT_EQ(arctanRatio(511, 300), 16384 - ArctanTable[1024]);
}
