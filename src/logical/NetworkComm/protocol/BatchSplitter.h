#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tamber {

// Cuts a list into numbered batches of at most m_iBatchSize entries, all full but the last.
template <class T>
class CBatchSplitter {
public:
    void SetBatchSize(int32_t iBatchSize) { m_iBatchSize = iBatchSize; }

    // Adds the batches of the list, numbered from 0; numbers already in the map are kept.
    void Split(const std::vector<T>& vecEntries) { Distribute(vecEntries); }
    // The same with the entries moved in; the emptied list gives its room back at once.
    void Split(std::vector<T>&& vecEntries) {
        Distribute(vecEntries);
        std::vector<T>().swap(vecEntries);
    }

    void Reset(const std::vector<T>& vecEntries) {
        m_mapBatches.clear();
        Split(vecEntries);
    }
    void Reset(std::vector<T>&& vecEntries) {
        m_mapBatches.clear();
        Split(std::move(vecEntries));
    }

    // The number of batches, but 1 when there is none.
    int32_t GetBatchCount() const {
        return m_mapBatches.empty() ? 1 : static_cast<int32_t>(m_mapBatches.size());
    }

    // Copies batch iBatch into vecBatch; a number without a batch leaves vecBatch untouched.
    void GetBatch(int32_t iBatch, std::vector<T>& vecBatch) const {
        typename std::map<int32_t, std::vector<T>>::const_iterator it = m_mapBatches.find(iBatch);
        if (it != m_mapBatches.end()) {
            vecBatch = it->second;
        }
    }

    // Moves batch iBatch into vecBatch, leaving an empty batch under its number (the count
    // stays); a number without a batch leaves vecBatch untouched.
    void TakeBatch(int32_t iBatch, std::vector<T>& vecBatch) {
        typename std::map<int32_t, std::vector<T>>::iterator it = m_mapBatches.find(iBatch);
        if (it != m_mapBatches.end()) {
            vecBatch = std::move(it->second);
            it->second = std::vector<T>();
        }
    }

private:
    // Copies the entries of a constant list, moves those of another.
    template <class List>
    void Distribute(List& vecEntries) {
        if (vecEntries.empty() || m_iBatchSize < 1) {
            return;
        }
        const size_t nBatchSize = static_cast<size_t>(m_iBatchSize);
        std::vector<T> vecBatch;
        vecBatch.reserve(nBatchSize < vecEntries.size() ? nBatchSize : vecEntries.size());
        int32_t iBatch = 0;
        for (size_t i = 0; i < vecEntries.size(); ++i) {
            iBatch = static_cast<int32_t>(i / nBatchSize);
            if constexpr (std::is_const<List>::value) {
                vecBatch.push_back(vecEntries[i]);
            } else {
                vecBatch.push_back(std::move(vecEntries[i]));
            }
            if (vecBatch.size() == nBatchSize) {
                m_mapBatches.insert(std::make_pair(iBatch, std::move(vecBatch)));
                // The moved-from batch has no room left: room for the next one, so that it is
                // not grown entry by entry.
                vecBatch = std::vector<T>();
                const size_t nLeft = vecEntries.size() - i - 1;
                vecBatch.reserve(nBatchSize < nLeft ? nBatchSize : nLeft);
            }
        }
        // After an exact multiple the number is taken already, so no empty batch is added.
        m_mapBatches.insert(std::make_pair(iBatch, std::move(vecBatch)));
    }

    std::map<int32_t, std::vector<T>> m_mapBatches;
    int32_t m_iBatchSize = 0;
};

}  // namespace Tamber
