// Sequence-guarded slots of the display type table.
#include "display/catalogue_types.h"

#include <atomic>
#include <cstring>

namespace zu {

namespace {

constexpr uint32_t kRecordWords = sizeof(DisplayType) / 4;
static_assert(kRecordWords * 4 == sizeof(DisplayType), "record is whole words");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "lock-free words");

struct TypeSlot {
    std::atomic<uint32_t> sequence;   // odd while a writer replaces the words
    // Atomic because a reader may load a word while a writer stores it; plain words would make
    // that a data race.
    std::atomic<uint32_t> words[kRecordWords];
};

// Static storage: every slot starts as all zero bytes with an even counter.
TypeSlot typeSlots[kTypeSlots];

}  // namespace

// Samples the counter before and after copying, and fills *record only once both samples agree.
// With 4 before and 6 after, a writer has passed through and the copy is repeated.
void TypeRecordRead(uint32_t slot, DisplayType *record)
{
    TypeSlot &s = typeSlots[slot];
    uint32_t words[kRecordWords];
    for (;;) {
        uint32_t before = s.sequence.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        for (uint32_t i = 0; i < kRecordWords; ++i)
            words[i] = s.words[i].load(std::memory_order_relaxed);
        // Keeps the word loads ahead of the second counter load, which could otherwise miss a
        // writer that changed the words.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (s.sequence.load(std::memory_order_relaxed) == before)
            break;
    }
    std::memcpy(record, words, sizeof words);
}

// Takes the slot by moving the counter from even to odd, say 4 to 5, and releases it at 6.
void TypeRecordWrite(uint32_t slot, const DisplayType &record)
{
    uint32_t words[kRecordWords];
    std::memcpy(words, &record, sizeof words);

    TypeSlot &s = typeSlots[slot];
    uint32_t sequence = s.sequence.load(std::memory_order_relaxed);
    for (;;) {
        if ((sequence & 1u) == 0 &&
            s.sequence.compare_exchange_weak(sequence, sequence + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            break;
        sequence = s.sequence.load(std::memory_order_relaxed);
    }
    // Pairs with the reader's acquire fence: a reader that picked up a new word also sees the
    // counter moved, and retries.
    std::atomic_thread_fence(std::memory_order_release);
    for (uint32_t i = 0; i < kRecordWords; ++i)
        s.words[i].store(words[i], std::memory_order_relaxed);
    s.sequence.store(sequence + 2, std::memory_order_release);
}

}  // namespace zu
