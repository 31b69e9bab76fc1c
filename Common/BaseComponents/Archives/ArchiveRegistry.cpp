#include "Common/BaseComponents/Archives/ArchiveRegistry.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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

// The recorded inheritance steps by derived class, and the classes whose casts are made.
struct BaseSteps {
    struct Step {
        const std::type_info* derived;
        const std::type_info* base;
        void (*make)();
    };
    std::mutex mutex;
    // Steps as recorded, most before main (kept cheap there), indexed when a cast is first made.
    std::vector<Step> recorded;
    std::unordered_multimap<std::type_index, Step> byClass;
    std::unordered_set<std::type_index> made;

    // Indexes the steps recorded since the last call, each step once; a step of a class whose
    // casts are already made is made at once.
    void IndexRecorded() {
        for (const Step& step : recorded) {
            const auto range = byClass.equal_range(*step.derived);
            const bool known = std::any_of(range.first, range.second, [&](const auto& entry) {
                return *entry.second.base == *step.base;
            });
            if (known) continue;
            byClass.emplace(*step.derived, step);
            if (made.count(*step.derived) != 0) {
                step.make();
                MakeFrom(*step.base);
            }
        }
        recorded.clear();
    }

    // Makes the casts of the class's steps, then those of its bases' steps, each class once;
    // the library's registry adds the shortcuts from the class to every base above it.
    void MakeFrom(std::type_index type) {
        std::vector<std::type_index> pending{type};
        while (!pending.empty()) {
            const std::type_index next = pending.back();
            pending.pop_back();
            if (!made.insert(next).second) continue;
            const auto range = byClass.equal_range(next);
            for (auto step = range.first; step != range.second; ++step) {
                step->second.make();
                pending.push_back(*step->second.base);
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
    steps.recorded.push_back(BaseSteps::Step{&derived, &base, make});
    // Once casts are being made, a step recorded later is indexed (and made if due) at once.
    if (!steps.made.empty()) steps.IndexRecorded();
}

} // namespace detail

} // namespace poly
