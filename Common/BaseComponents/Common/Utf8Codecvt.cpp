/*
 * Translates between code points and UTF-8 for wide streams, one whole character at a time. Both
 * directions stop at the first character they cannot finish and set the next pointers to its
 * start, so what was converted before it counts and the caller can resume there. No state is
 * carried between calls: a sequence cut by the end of a buffer is left unread and reported as
 * partial.
 */
#include "Common/BaseComponents/Common/Utf8Codecvt.h"

namespace common {
namespace {

// Bytes of the sequence a lead byte starts, 0 for a byte that cannot lead.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    // Leads above 0xF4 would give values beyond U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsValidCodePoint(char32_t c) {
    // The surrogate range is excluded: UTF-8 does not encode surrogates.
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

int EncodedLength(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

utf8_codecvt::result utf8_codecvt::do_out(state_type&, const intern_type* from,
                                          const intern_type* fromEnd, const intern_type*& fromNext,
                                          extern_type* to, extern_type* toEnd,
                                          extern_type*& toNext) const {
    while (from != fromEnd) {
        const char32_t c = static_cast<char32_t>(*from);
        if (!IsValidCodePoint(c)) {
            fromNext = from;
            toNext = to;
            return error;
        }
        const int length = EncodedLength(c);
        // Checked before the first byte is written, so a character is never split between two
        // output buffers.
        if (toEnd - to < length) {
            fromNext = from;
            toNext = to;
            return partial;
        }
        static constexpr unsigned char kLead[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
        // The lead byte takes the top bits and each following byte six more. U+20AC has length 3:
        // 0xE0 | 0x2 gives E2, then 0x80 | 0x02 gives 82 and 0x80 | 0x2C gives AC.
        to[0] = static_cast<char>(kLead[length] | (c >> (6 * (length - 1))));
        for (int k = 1; k < length; ++k) {
            to[k] = static_cast<char>(0x80 | ((c >> (6 * (length - 1 - k))) & 0x3F));
        }
        to += length;
        ++from;
    }
    fromNext = from;
    toNext = to;
    return ok;
}

utf8_codecvt::result utf8_codecvt::do_in(state_type&, const extern_type* from,
                                         const extern_type* fromEnd, const extern_type*& fromNext,
                                         intern_type* to, intern_type* toEnd,
                                         intern_type*& toNext) const {
    while (from != fromEnd && to != toEnd) {
        const auto lead = static_cast<unsigned char>(*from);
        const int length = SequenceLength(lead);
        if (length == 0) {
            fromNext = from;
            toNext = to;
            return error;
        }
        if (fromEnd - from < length) {
            // Check what is there, so a malformed sequence is not mistaken for a short one.
            for (const extern_type* p = from + 1; p != fromEnd; ++p) {
                if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
                    fromNext = from;
                    toNext = to;
                    return error;
                }
            }
            fromNext = from;
            toNext = to;
            return partial;
        }
        // The mask keeps the payload bits of the lead: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(from[k]);
            if ((next & 0xC0) != 0x80) {
                fromNext = from;
                toNext = to;
                return error;
            }
            value = (value << 6) | (next & 0x3F);
        }
        // Comparing lengths rejects overlong forms: E0 80 80 decodes to 0, which needs one byte
        // and not three. ED A0 80 decodes to the surrogate U+D800 and fails the first test.
        if (!IsValidCodePoint(value) || EncodedLength(value) != length) {
            fromNext = from;
            toNext = to;
            return error;
        }
        *to++ = static_cast<intern_type>(value);
        from += length;
    }
    fromNext = from;
    toNext = to;
    // Input left over here means the output filled up first, which is also partial.
    return from == fromEnd ? ok : partial;
}

utf8_codecvt::result utf8_codecvt::do_unshift(state_type&, extern_type* to, extern_type*,
                                              extern_type*& toNext) const {
    // The encoding has no shift state, so there is nothing to write.
    toNext = to;
    return ok;
}

int utf8_codecvt::do_length(state_type&, const extern_type* from, const extern_type* end,
                            std::size_t max) const {
    const extern_type* p = from;
    for (std::size_t count = 0; count < max && p != end; ++count) {
        const int length = SequenceLength(static_cast<unsigned char>(*p));
        // Goes by lead bytes alone and does not look at the continuation bytes; a bad lead or a
        // cut sequence ends the count.
        if (length == 0 || end - p < length) break;
        p += length;
    }
    return static_cast<int>(p - from);
}

std::locale MakeUtf8Locale() {
    // The facet is made with a reference count of 0, so the locale owns it and deletes it with the
    // last locale that uses it.
    return std::locale(std::locale::classic(), new utf8_codecvt);
}

} // namespace common
