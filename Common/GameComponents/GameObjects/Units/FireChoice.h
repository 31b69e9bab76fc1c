#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace objects {

// The choice a target search makes among the candidates it visits: of those whose score beats
// the score to beat, the highest-scoring one whose line of fire is clear, the first visited
// among equals. A walk that traces each candidate beating the best clear one so far chooses
// the same; here the lines are traced after the visit, from the highest score down, so that
// only the lines the choice rests on are traced: those of the candidates scoring above the
// chosen one, and its own. A walk traces every one of them too.
template <class Candidate>
class FireChoice {
public:
    struct Entry {
        float Score = 0.0f;
        std::uint32_t Order = 0; // in visiting order
        Candidate Value;
    };
    using Entries = std::vector<Entry>;

    // Borrows the storage, kept from one search to the next so that a search allocates
    // nothing once it has grown, and gives it back at the end. A search made while another
    // holds it finds it empty and grows its own.
    FireChoice(Entries& storage, float toBeat)
        : storage_(storage), entries_(std::move(storage)), toBeat_(toBeat) {
        entries_.clear();
    }
    FireChoice(const FireChoice&) = delete;
    FireChoice& operator=(const FireChoice&) = delete;
    ~FireChoice() { storage_ = std::move(entries_); }

    // A visited candidate; kept only when its score beats the score to beat, which a score
    // that is not a number never does.
    void Offer(float score, const Candidate& value) {
        if (score > toBeat_)
            entries_.push_back(Entry{score, static_cast<std::uint32_t>(entries_.size()), value});
    }

    // The chosen entry, or null when no kept candidate's line is clear. isClear(value) is asked
    // at most once per candidate, from the highest score down (the first visited first among
    // equals), until one answers true.
    template <class IsClear>
    const Entry* Choose(IsClear&& isClear) {
        // A heap whose top is the highest score, the first visited among equals: building it
        // costs about as much as one look at every entry, and most searches stop at the top.
        const auto below = [](const Entry& a, const Entry& b) {
            return a.Score < b.Score || (a.Score == b.Score && a.Order > b.Order);
        };
        std::make_heap(entries_.begin(), entries_.end(), below);
        for (auto end = entries_.end(); end != entries_.begin(); --end) {
            std::pop_heap(entries_.begin(), end, below);
            if (isClear(std::as_const(end[-1].Value))) return &end[-1];
        }
        return nullptr;
    }

private:
    Entries& storage_;
    Entries entries_;
    float toBeat_;
};

} // namespace objects
