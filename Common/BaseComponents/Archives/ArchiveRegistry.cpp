#include "Common/BaseComponents/Archives/ArchiveRegistry.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <boost/serialization/extended_type_info.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"

namespace poly {

namespace {

std::set<std::string>& ExportKeys() {
    static std::set<std::string> keys;
    return keys;
}

// The recorded inheritance steps, and the classes whose casts are made.
struct BaseSteps {
    struct Step {
        const std::type_info* derived;
        const std::type_info* base;
        void (*make)();
        std::size_t key; // the derived class's hash, once indexed
    };
    std::mutex mutex;
    // Steps as recorded, most before main: only appended there.
    std::vector<Step> recorded;
    // The steps by their derived class's hash, sorted when the first cast is made: no hash
    // table node per step, and a class's steps found by a search.
    std::vector<Step> index;
    std::set<std::type_index> made;

    // Indexes the steps recorded since the last call; a step of a class whose casts are
    // already made is made at once. A step recorded twice is found twice: making it again
    // makes nothing.
    void IndexRecorded() {
        if (recorded.empty()) return;
        for (Step& step : recorded)
            step.key = step.derived->hash_code();
        index.insert(index.end(), recorded.begin(), recorded.end());
        std::sort(index.begin(), index.end(),
                  [](const Step& a, const Step& b) { return a.key < b.key; });
        const std::vector<Step> added = std::move(recorded);
        recorded.clear();
        for (const Step& step : added) {
            if (made.count(*step.derived) == 0) continue;
            step.make();
            MakeFrom(*step.base);
        }
    }

    // Makes the casts of the class's steps, then those of its bases' steps, each class once;
    // the library's registry adds the shortcuts from the class to every base above it.
    void MakeFrom(const std::type_info& type) {
        std::vector<const std::type_info*> pending{&type};
        while (!pending.empty()) {
            const std::type_info& next = *pending.back();
            pending.pop_back();
            if (!made.insert(next).second) continue;
            const std::size_t key = next.hash_code();
            auto step = std::lower_bound(index.begin(), index.end(), key,
                                         [](const Step& a, std::size_t k) { return a.key < k; });
            for (; step != index.end() && step->key == key; ++step) {
                if (*step->derived != next) continue;
                step->make();
                pending.push_back(step->base);
            }
        }
    }
};

BaseSteps& RecordedBaseSteps() {
    static BaseSteps steps;
    return steps;
}

template <class Archive>
bool HasSerializer(const boost::serialization::extended_type_info& type) {
    return boost::archive::detail::archive_serializer_map<Archive>::find(type) != nullptr;
}

} // namespace

std::vector<std::string> GetRegisteredExportKeys() {
    return {ExportKeys().begin(), ExportKeys().end()};
}

std::vector<std::string> FindUnresolvedExportKeys() {
    return FindUnresolvedExportKeys(GetRegisteredExportKeys());
}

std::vector<std::string> FindUnresolvedExportKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> unresolved;
    for (const std::string& key : keys) {
        const auto* type = boost::serialization::extended_type_info::find(key.c_str());
        if (type == nullptr || !HasSerializer<BinaryOArchive>(*type) ||
            !HasSerializer<BinaryIArchive>(*type) || !HasSerializer<XmlOArchive>(*type) ||
            !HasSerializer<XmlIArchive>(*type)) {
            unresolved.push_back(key);
        }
    }
    return unresolved;
}

void MakeBaseCasts(const std::type_info& type) {
    // Most pointers saved are of the class saved just before.
    thread_local const std::type_info* lastMade = nullptr;
    if (lastMade == &type) return;
    BaseSteps& steps = RecordedBaseSteps();
    const std::lock_guard<std::mutex> lock(steps.mutex);
    steps.IndexRecorded();
    steps.MakeFrom(type);
    lastMade = &type;
}

namespace detail {

void RecordExportKey(const char* key) {
    ExportKeys().insert(key);
}

void RecordBaseStep(const std::type_info& derived, const std::type_info& base, void (*make)()) {
    BaseSteps& steps = RecordedBaseSteps();
    const std::lock_guard<std::mutex> lock(steps.mutex);
    steps.recorded.push_back(BaseSteps::Step{&derived, &base, make, 0});
    // Once casts are being made, a step recorded later is indexed (and made if due) at once.
    if (!steps.made.empty()) steps.IndexRecorded();
}

} // namespace detail

} // namespace poly
