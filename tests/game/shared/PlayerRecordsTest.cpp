/*
 * Checks a set of twenty float records, numbered 0 to 19, that keeps the largest value seen for
 * each number. Disabling a set makes it read as zeros and ignore changes, while the stored values
 * wait until it is enabled again. Merging and the record names are tested too.
 */
#include "game/shared/PlayerRecords.h"

#include <gtest/gtest.h>

using qv::PlayerRecords;

TEST(PlayerRecordsTest, KeepsTheLargestValueAndIgnoresBadIndices)
{
    PlayerRecords records;
    records.setRecord(3, 5.0f);
    records.setRecord(3, 2.0f);
    records.setRecord(19, 1.5f);
    // One past either end. Both calls are dropped, and reading such an index gives 0.
    records.setRecord(20, 9.0f);
    records.setRecord(-1, 9.0f);
    EXPECT_EQ(records.getRecord(3), 5.0f);
    EXPECT_EQ(records.getRecord(19), 1.5f);
    EXPECT_EQ(records.getRecord(20), 0.0f);

    records.setDisabled(true);
    // 50 would beat the stored 5 and the reset would clear it, so the 5 read after enabling proves
    // that both were ignored.
    records.setRecord(3, 50.0f);
    records.reset();
    EXPECT_EQ(records.getRecord(3), 0.0f); // disabled sets read as zeros
    records.setDisabled(false);
    EXPECT_EQ(records.getRecord(3), 5.0f); // and changed nothing
    records.reset();
    EXPECT_EQ(records.getRecord(3), 0.0f);
}

TEST(PlayerRecordsTest, MergeTakesTheBetterValuesUnlessEitherSetIsDisabled)
{
    PlayerRecords mine;
    mine.setRecord(0, 4.0f);
    mine.setRecord(1, 9.0f);
    PlayerRecords round;
    round.setRecord(0, 6.0f);
    round.setRecord(1, 3.0f);
    round.setRecord(19, 2.0f);

    // Merging works number by number: 6 replaces 4, 9 stays over 3, and 2 fills a record that was
    // still 0.
    mine.merge(round);
    EXPECT_EQ(mine.getRecord(0), 6.0f);
    EXPECT_EQ(mine.getRecord(1), 9.0f);
    EXPECT_EQ(mine.getRecord(19), 2.0f);

    PlayerRecords better;
    // The value has to go in before the set is disabled, since a disabled set ignores it.
    better.setRecord(0, 100.0f);
    better.setDisabled(true);
    mine.merge(better); // a disabled set offers only zeros
    EXPECT_EQ(mine.getRecord(0), 6.0f);

    better.setDisabled(false);
    mine.setDisabled(true);
    mine.merge(better); // a disabled set takes nothing
    // Needed before the check, because a disabled set would read as 0 whatever the merge did.
    mine.setDisabled(false);
    EXPECT_EQ(mine.getRecord(0), 6.0f);
}

TEST(PlayerRecordsTest, RecordNames)
{
    EXPECT_EQ(PlayerRecords::getRecordName(0), L"Biggest transform");
    EXPECT_EQ(PlayerRecords::getRecordName(7), L"Biggest zapp in one use");
    EXPECT_EQ(PlayerRecords::getRecordName(19), L"Most DPC score");
    EXPECT_EQ(PlayerRecords::getRecordName(20), L"Invalid record!");
    EXPECT_EQ(PlayerRecords::getRecordName(-1), L"Invalid record!");
}
