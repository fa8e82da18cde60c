/*
 * Checks the compiler's message table against expectations written out here a second time: the
 * sequence of numbers, the length of the texts, the rows without an explanation, some strings word
 * for word, and the lookup by number. Because the copies are independent of the table, adding,
 * moving or rewording a row that they cover has to be repeated here. The tests only read the
 * table, so they share no changing state and can run in any order.
 */
#include "support/errdefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Table order as the listings print it; 1159 sits with the label checks.
const int kNumbers[] = {
    100,  101,  102,  103,  104,  151,  153,  154,  1000, 1002, 1013, 1014, 1016, 1017, 1018,
    1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033,
    1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1050, 1052, 1053, 1054, 1055, 1070,
    1071, 1099, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1111, 1112, 1113,
    1114, 1159, 1115, 1116, 1117, 1118, 1119, 1120, 1121, 1122, 1123, 1124, 1125, 1126, 1127,
    1128, 1129, 1130, 1131, 1132, 1133, 1134, 1135, 1136, 1137, 1138, 1139, 1140, 1141, 1142,
    1143, 1144, 1145, 1146, 1147, 1148, 1149, 1150, 1151, 1152, 1153, 1154, 1155, 1156, 1157,
    1158, 1160, 1161, 1162, 1163, 1165, 1166, 1168, 1169, 1170, 1171, 1172, 1173, 1174, 1175,
    1200, 1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1210, 1211, 1212, 1213, 1214, 1216,
    1218, 1219, 1220, 1221, 1222, 1223, 1224, 1225, 1226, 1227, 1250, 1251, 1252, 1253, 1300,
    1301, 1302, 1303, 1304, 1500, 1504, 1505, 1506, 1507, 1508, 1509, 1510, 1511, 1512, 1513,
    1514, 1515, 1516, 2001, 2002, 2003, 2025, 2026, 2027, 2028, 2029, 2052, 2053, 2054, 2055,
    2056, 2058, 2059, 2060, 2062, 2063, 2064, 2065, 2066, 2068, 2069, 2071, 2072, 2073, 2100,
    2101, 2102, 3000, 3002,
};

TEST(MessageTable, RowsAreInTableOrderWithoutDuplicates) {
  // This has to be an ASSERT: the loop below indexes kNumbers up to MESSAGE_TABLE_SZ and would
  // read past its end if the table were longer.
  ASSERT_EQ(sizeof kNumbers / sizeof kNumbers[0], static_cast<size_t>(MESSAGE_TABLE_SZ));
  std::set<int> seen;
  for (int i = 0; i < MESSAGE_TABLE_SZ; ++i) {
    EXPECT_EQ(message_table[i].number, kNumbers[i]) << "row " << i;
    // insert() reports false in second when the number was there already. The comparison with
    // kNumbers alone would pass a duplicate that had been entered in both lists.
    EXPECT_TRUE(seen.insert(message_table[i].number).second)
        << "duplicate " << message_table[i].number;
  }
}

TEST(MessageTable, TextsFitTheRetrievalBuffer) {
  for (const message_t &m : message_table) {
    ASSERT_NE(m.text, nullptr) << m.number;
    // strlen leaves out the terminating null, so a text at the limit of 94 characters takes 95
    // bytes.
    EXPECT_LE(std::strlen(m.text), 94u) << m.number;
  }
}

TEST(MessageTable, OnlyInternalAndPassThroughRowsLackExplanations) {
  const std::set<int> empty = {101, 151, 153, 154, 1000};
  for (const message_t &m : message_table) {
    ASSERT_NE(m.explanation, nullptr) << m.number;
    // Comparing two truth values checks both directions: a row outside the set without an
    // explanation fails, and so does a row of the set that has gained one.
    EXPECT_EQ(std::strlen(m.explanation) == 0, empty.count(m.number) == 1) << m.number;
  }
}

struct Expected {
  int number;
  const char *text;
};

TEST(MessageTable, ExactTexts) {
  const Expected cases[] = {
      {1208, "\"#pragma interrupt\" detected inside function body"},
      {1222, "\"#pragma config\" detected inside function body"},
      {1100, "syntax error"},
      {3002, "comparison of a signed integer to an unsigned integer detected"},
      {2029, "default access RAM is unsupported in Extended mode, -Oa ignored"},
  };
  for (const Expected &c : cases) {
    const message_t *m = find_message(c.number);
    ASSERT_NE(m, nullptr) << c.number;
    EXPECT_STREQ(m->text, c.text);
  }
}

TEST(MessageTable, QuotedExplanations) {
  const Expected cases[] = {
      {100, "An internal compiler error has occurred. Contact Tarvel Technical Support."},
      {104,
       "A non-extended mode device cannot be directly specified to the extended mode compiler. "
       "Please utilize the compiler shell (vrcvzk)."},
      {1070,
       "The COFF file format only allows 0xffff lines in a single section.  Reduce the number of "
       "lines in your source file."},
  };
  for (const Expected &c : cases) {
    const message_t *m = find_message(c.number);
    ASSERT_NE(m, nullptr) << c.number;
    EXPECT_STREQ(m->explanation, c.text);
  }
}

TEST(MessageTable, FindMessageReturnsTheRowOrNull) {
  // Row 61 lies between 1114 and 1115, so a lookup that relied on ascending numbers could miss
  // 1159. The numbers below lie before the first row, in the gap between 1000 and 1002, and after
  // the last row.
  EXPECT_EQ(find_message(1159), &message_table[61]);
  EXPECT_EQ(find_message(0), nullptr);
  EXPECT_EQ(find_message(1001), nullptr);
  EXPECT_EQ(find_message(4000), nullptr);
}

}  // namespace
