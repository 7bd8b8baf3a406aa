/*
 * Decodes one frame incrementally: an ID length, the ID bytes, a data length, then the data, with
 * each length read big-endian and checked as soon as its last byte arrives. Feed hands each field
 * no more than BytesWanted allows, so bytes past the frame stay with the caller. FeedLength
 * gathers length bytes in FLength across calls and passes the value to LengthComplete, which picks
 * the next field or ends the frame. A reply whose ID length equals the failure marker stops there,
 * and any out-of-range length moves the decoder to Invalid through Reject.
 */
#include "link/framedecoder.h"

#include <algorithm>

#include "link/byteorder.h"
#include "link/frameformat.h"
#include "link/utf16.h"

using linkframe::kLengthSize;
using linkframe::kMaxFrameSize;

size_t TFrameDecoder::BytesWanted() const {
    if (FState != TState::Incomplete) {
        return 0;
    }
    switch (FField) {
        case TField::IDLength:
        case TField::DataLength:
            // A length field may arrive split across Feed calls; FLengthFill counts the bytes of
            // it already held.
            return kLengthSize - FLengthFill;
        case TField::ID:
            return static_cast<size_t>(FIDLength) - FID.size();
        case TField::Data:
            return static_cast<size_t>(FDataLength) - FData.size();
    }
    return 0;
}

size_t TFrameDecoder::Feed(std::span<const uint8_t> bytes) {
    size_t taken = 0;
    // The loop ends once the frame is decided, so a Complete frame never swallows the start of the
    // next one.
    while (FState == TState::Incomplete && taken < bytes.size()) {
        auto rest = bytes.subspan(taken);
        auto part = rest.first(std::min(rest.size(), BytesWanted()));
        switch (FField) {
            case TField::IDLength:
            case TField::DataLength:
                taken += FeedLength(part);
                break;
            case TField::ID:
                FID.insert(FID.end(), part.begin(), part.end());
                taken += part.size();
                if (BytesWanted() == 0) {
                    FField = TField::DataLength;
                }
                break;
            case TField::Data:
                FData.insert(FData.end(), part.begin(), part.end());
                taken += part.size();
                if (BytesWanted() == 0) {
                    FState = TState::Complete;
                }
                break;
        }
    }
    return taken;
}

size_t TFrameDecoder::FeedLength(std::span<const uint8_t> bytes) {
    // The span is never longer than BytesWanted allowed, so the copy stays inside FLength.
    std::copy(bytes.begin(), bytes.end(), FLength + FLengthFill);
    FLengthFill += bytes.size();
    if (FLengthFill == kLengthSize) {
        // The fill is reset before LengthComplete so that the data length, read into the same
        // buffer, starts from its front.
        FLengthFill = 0;
        LengthComplete(static_cast<int64_t>(linkbytes::GetBE(FLength, kLengthSize)));
    }
    return bytes.size();
}

void TFrameDecoder::LengthComplete(int64_t length) {
    if (FField == TField::IDLength) {
        if (length == linkframe::kFailureMarker && FSide == TSide::Reply) {
            FState = TState::FailureMarker;
            return;
        }
        // Both length fields come off the maximum here, and the ID as well in the data check
        // below, so ID, data and both lengths together never pass MaxFrameSize.
        if (length < 0 || length > MaxFrameSize() - 2 * kLengthSize) {
            return Reject("Invalid frame: ID length " + std::to_string(length));
        }
        FIDLength = length;
        FField = length > 0 ? TField::ID : TField::DataLength;
        return;
    }
    if (length < 0 || length > MaxFrameSize() - 2 * kLengthSize - FIDLength) {
        return Reject("Invalid frame: data length " + std::to_string(length));
    }
    FDataLength = length;
    FField = TField::Data;
    // Without this, a frame with empty data would stay Incomplete until another byte arrived,
    // though it needs none.
    if (length == 0) {
        FState = TState::Complete;
    }
}

int64_t TFrameDecoder::MaxFrameSize() const {
    // A caller's limit can only lower the link's own; 0 or a negative value means kMaxFrameSize.
    return FMaxFrameSize > 0 ? std::min(FMaxFrameSize, kMaxFrameSize) : kMaxFrameSize;
}

void TFrameDecoder::Reject(std::string error) {
    FState = TState::Invalid;
    FError =
        std::move(error) + " (the largest frame is " + std::to_string(MaxFrameSize()) + " bytes)";
}

std::u16string TFrameDecoder::ID() const {
    // The ID travels as UTF-16 little-endian bytes.
    return linkutf16::DecodeLE(FID.data(), FID.size());
}
