#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace render {

// A back end's views by id. A freed id is given out again before a new one.
template <class View>
class ViewsContainer {
public:
    // Takes the view; returns its id.
    std::int32_t Add(std::unique_ptr<View> view) {
        std::int32_t id = nextId_;
        if (freeIds_.empty()) {
            ++nextId_;
        } else {
            id = freeIds_.back();
            freeIds_.pop_back();
        }
        views_[id] = std::move(view);
        return id;
    }

    // Deletes the view of that id; false when there is none.
    bool Remove(std::int32_t id) {
        const auto found = views_.find(id);
        if (found == views_.end()) return false;
        views_.erase(found);
        freeIds_.push_back(id);
        return true;
    }

    View* Find(std::int32_t id) const {
        const auto found = views_.find(id);
        return found == views_.end() ? nullptr : found->second.get();
    }

    const std::map<std::int32_t, std::unique_ptr<View>>& GetViews() const { return views_; }

private:
    std::map<std::int32_t, std::unique_ptr<View>> views_;
    std::vector<std::int32_t> freeIds_;
    std::int32_t nextId_ = 0;
};

} // namespace render
