#pragma once
// The DirectShow interfaces a movie player drives and a video renderer filter receives: media
// types, samples, the graph's control, event and position interfaces. This build decodes no
// video: FakeGraph.h holds a graph that a test feeds with frames and events.
#include <cstdint>
#include <vector>

#include "Platform/Win32/Com.h"
#include "Platform/Win32/Window.h"

namespace platform {

using REFTIME = double;
using OAHWND = std::intptr_t;
using LONG_PTR = std::intptr_t;
using REFERENCE_TIME = std::int64_t;

constexpr HRESULT E_POINTER_ = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT_ = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT VFW_E_NOT_CONNECTED_ = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED_ = static_cast<HRESULT>(0x8004022Au);

// Event codes of the graph.
constexpr std::int32_t EC_COMPLETE_ = 0x01;
constexpr std::int32_t EC_USERABORT_ = 0x02;
constexpr std::int32_t EC_ERRORABORT_ = 0x03;
constexpr std::int32_t EC_PAUSED_ = 0x0E;

// Media types and format blocks.
extern const GUID MEDIATYPE_Video_;
extern const GUID MEDIATYPE_Audio_;
extern const GUID MEDIASUBTYPE_RGB24_;
extern const GUID MEDIASUBTYPE_RGB32_;
extern const GUID FORMAT_VideoInfo_;
extern const GUID FORMAT_None_;

// Interfaces.
extern const IID IID_IUnknown_;
extern const IID IID_IBaseFilter_;
extern const IID IID_IGraphBuilder_;
extern const IID IID_IMediaControl_;
extern const IID IID_IMediaEventEx_;
extern const IID IID_IMediaPosition_;

struct BITMAPINFOHEADER {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    std::uint32_t dwBitRate = 0;
    std::uint32_t dwBitErrorRate = 0;
    REFERENCE_TIME AvgTimePerFrame = 0;
    BITMAPINFOHEADER bmiHeader;
};

// A media type with its own copy of the format block.
class CMediaType {
public:
    GUID majortype;
    GUID subtype;
    GUID formattype;
    bool bFixedSizeSamples = true;
    bool bTemporalCompression = false;
    std::uint32_t lSampleSize = 0;

    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    const GUID* FormatType() const { return &formattype; }
    std::uint32_t FormatLength() const { return static_cast<std::uint32_t>(format_.size()); }
    // The format block; null when there is none.
    const std::uint8_t* Format() const { return format_.empty() ? nullptr : format_.data(); }
    void SetFormat(const void* data, std::uint32_t bytes);

private:
    std::vector<std::uint8_t> format_;
};

// A video type of 24-bit RGB frames of that size, as a decoder offers it.
CMediaType MakeRGB24VideoType(std::int32_t width, std::int32_t height);

class IMediaSample : public IUnknown {
public:
    virtual HRESULT GetPointer(std::uint8_t** buffer) = 0;
    // Bytes of the buffer.
    virtual std::int32_t GetSize() = 0;
    // Bytes of valid data in the buffer.
    virtual std::int32_t GetActualDataLength() = 0;

protected:
    ~IMediaSample() = default;
};

class IBaseFilter : public IUnknown {
public:
    virtual HRESULT GetClassID(CLSID* classId) = 0;

protected:
    ~IBaseFilter() = default;
};

class IGraphBuilder : public IUnknown {
public:
    virtual HRESULT AddFilter(IBaseFilter* filter, const wchar_t* name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    // Builds the decoding chain of the file up to the graph's renderer filter.
    virtual HRESULT RenderFile(const wchar_t* file, const wchar_t* playList) = 0;

protected:
    ~IGraphBuilder() = default;
};

class IMediaControl : public IUnknown {
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;

protected:
    ~IMediaControl() = default;
};

class IMediaEventEx : public IUnknown {
public:
    // The next event; E_ABORT when none arrives within the timeout (milliseconds).
    virtual HRESULT GetEvent(std::int32_t* code, LONG_PTR* param1, LONG_PTR* param2,
                             std::int32_t timeout) = 0;
    virtual HRESULT FreeEventParams(std::int32_t code, LONG_PTR param1, LONG_PTR param2) = 0;
    // Events are announced to the window with the message; none stops the announcements.
    virtual HRESULT SetNotifyWindow(OAHWND window, std::int32_t message, LONG_PTR instance) = 0;

protected:
    ~IMediaEventEx() = default;
};

class IMediaPosition : public IUnknown {
public:
    virtual HRESULT get_Duration(REFTIME* length) = 0;
    virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
    virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;

protected:
    ~IMediaPosition() = default;
};

} // namespace platform
