#pragma once
// Counts read from a file before anything is allocated for them: a list's item count, and a
// fixed-size array of int32 counters stored as its length then its values in one binary item.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"

namespace poly {

// Refuses a negative count, and one promising more items of at least leastItemBytes each than
// the input still holds, with the archive's error naming what.
template <class Archive>
void CheckItemCount(Archive& ar, std::int32_t count, std::size_t leastItemBytes, const char* what) {
    if (count < 0) {
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error, what);
    }
    RequireInput(ar, static_cast<std::size_t>(count) * leastItemBytes);
}

// Writes countName, then valuesName when there are values; no array is stored as none.
// Answers whether the values were written.
template <class Archive>
bool SaveCounterArray(Archive& ar, const char* countName, const char* valuesName,
                      const std::int32_t* values, std::int32_t count) {
    using boost::serialization::make_nvp;
    const std::int32_t stored = values != nullptr ? count : 0;
    ar << make_nvp(countName, stored);
    if (stored <= 0) return false;
    ar << make_nvp(valuesName, boost::serialization::make_binary_object(
                                   const_cast<std::int32_t*>(values),
                                   static_cast<std::size_t>(stored) * sizeof(std::int32_t)));
    return true;
}

// Reads what SaveCounterArray wrote. Only maxCount counters are ever made, so a larger count is
// damage, refused before allocating. Answers the values read, or null when none were stored
// (count then holds the stored count, at most 0).
template <class Archive>
std::unique_ptr<std::int32_t[]> LoadCounterArray(Archive& ar, const char* countName,
                                                 const char* valuesName, std::int32_t maxCount,
                                                 std::int32_t& count) {
    using boost::serialization::make_nvp;
    count = 0;
    ar >> make_nvp(countName, count);
    if (count > maxCount) {
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error, countName);
    }
    if (count <= 0) return nullptr;
    const std::size_t byteCount = static_cast<std::size_t>(count) * sizeof(std::int32_t);
    RequireInput(ar, byteCount);
    auto values = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(count));
    ar >> make_nvp(valuesName, boost::serialization::make_binary_object(values.get(), byteCount));
    return values;
}

} // namespace poly
