#include <gtest/gtest.h>

#include <vector>

#include "logical/NetworkComm/protocol/BatchSplitter.h"

namespace {

std::vector<int> Numbers(int iFrom, int iCount) {
    std::vector<int> vec;
    for (int i = 0; i < iCount; ++i) {
        vec.push_back(iFrom + i);
    }
    return vec;
}

struct SplitCase {
    int iEntries;
    int iBatchSize;
    std::vector<int> vecSizes;  // empty: no batch
};

class BatchSplitterSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(BatchSplitterSplit, AllBatchesFullButTheLast) {
    const SplitCase& c = GetParam();
    Tamber::CBatchSplitter<int> splitter;
    splitter.SetBatchSize(c.iBatchSize);
    splitter.Reset(Numbers(0, c.iEntries));
    // With no batch at all, from an empty list or a batch size of 0 or less, the count is still 1,
    // so a count of 1 does not prove that batch 0 exists.
    EXPECT_EQ(splitter.GetBatchCount(), c.vecSizes.empty() ? 1 : static_cast<int32_t>(c.vecSizes.size()));
    int iNext = 0;
    for (size_t i = 0; i < c.vecSizes.size(); ++i) {
        std::vector<int> vecBatch;
        splitter.GetBatch(static_cast<int32_t>(i), vecBatch);
        // For 4 entries in batches of 3 this expects {0, 1, 2} and then {3}; iNext carries the
        // first number of the next batch.
        EXPECT_EQ(vecBatch, Numbers(iNext, c.vecSizes[i])) << "batch " << i;
        iNext += c.vecSizes[i];
    }
    // Past the last batch the output is left as it was.
    std::vector<int> vecUntouched = {-1};
    splitter.GetBatch(static_cast<int32_t>(c.vecSizes.size()), vecUntouched);
    EXPECT_EQ(vecUntouched, std::vector<int>{-1});
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchSplitterSplit,
                         ::testing::Values(SplitCase{0, 3, {}}, SplitCase{1, 3, {1}}, SplitCase{3, 3, {3}},
                                           SplitCase{4, 3, {3, 1}}, SplitCase{6, 3, {3, 3}},
                                           SplitCase{7, 1, {1, 1, 1, 1, 1, 1, 1}}, SplitCase{5, 0, {}},
                                           SplitCase{5, -2, {}}));

TEST(BatchSplitter, SplitKeepsBatchesItAlreadyHoldsAndResetDoesNot) {
    Tamber::CBatchSplitter<int> splitter;
    splitter.SetBatchSize(2);
    splitter.Split(Numbers(0, 2));
    // These four entries form {10, 11} and {12, 13}. Index 0 is already taken by {0, 1} and keeps
    // it, so only the second pair is stored, at index 1.
    splitter.Split(Numbers(10, 4));
    EXPECT_EQ(splitter.GetBatchCount(), 2);
    std::vector<int> vecBatch;
    splitter.GetBatch(0, vecBatch);
    EXPECT_EQ(vecBatch, Numbers(0, 2));
    splitter.GetBatch(1, vecBatch);
    EXPECT_EQ(vecBatch, Numbers(12, 2));

    // Reset drops the held batches first, which lets the new entry take index 0 and brings the
    // count back to 1.
    splitter.Reset(Numbers(20, 1));
    EXPECT_EQ(splitter.GetBatchCount(), 1);
    splitter.GetBatch(0, vecBatch);
    EXPECT_EQ(vecBatch, Numbers(20, 1));
}

// Counts its copies, so that a test can tell a list moved through the splitter from a copied one.
struct CCopyCounted {
    explicit CCopyCounted(int iValue) : i(iValue) {}
    CCopyCounted(const CCopyCounted& other) : i(other.i) { ++s_iCopies; }
    CCopyCounted(CCopyCounted&&) = default;
    CCopyCounted& operator=(const CCopyCounted& other) {
        i = other.i;
        ++s_iCopies;
        return *this;
    }
    CCopyCounted& operator=(CCopyCounted&&) = default;
    int i;
    static int s_iCopies;
};
int CCopyCounted::s_iCopies = 0;

// A list handed over by move is taken apart entry by entry, not copied, and gives its room back
// at once; a batch is taken out the same way. A constant list is copied and stays as it was.
TEST(BatchSplitter, AMovedListIsMovedThroughAndAConstantOneCopied) {
    std::vector<CCopyCounted> vecList;
    for (int i = 0; i < 5; ++i) {
        vecList.emplace_back(i);
    }
    Tamber::CBatchSplitter<CCopyCounted> splitter;
    splitter.SetBatchSize(2);
    CCopyCounted::s_iCopies = 0;
    splitter.Reset(vecList);
    EXPECT_EQ(CCopyCounted::s_iCopies, 5);
    EXPECT_EQ(vecList.size(), 5u);

    CCopyCounted::s_iCopies = 0;
    splitter.Reset(std::move(vecList));
    EXPECT_EQ(CCopyCounted::s_iCopies, 0);
    EXPECT_EQ(vecList.capacity(), 0u);  // NOLINT(bugprone-use-after-move): emptied on purpose
    std::vector<CCopyCounted> vecBatch;
    splitter.TakeBatch(2, vecBatch);
    EXPECT_EQ(CCopyCounted::s_iCopies, 0);
    ASSERT_EQ(vecBatch.size(), 1u);
    EXPECT_EQ(vecBatch[0].i, 4);
    EXPECT_EQ(splitter.GetBatchCount(), 3);
}

}  // namespace
