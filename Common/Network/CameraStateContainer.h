#pragma once
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Vector.h"

namespace network {

// The camera positions recorded with a replay.
//
// Archive form: "CameraData", the positions as one collection.
class CameraStateContainer {
public:
    // One recorded camera: where it stood and looked at a time of the replay, and whether the
    // playback glides to it from the previous one.
    //
    // Archive form: "Time", "Eye", "Dir", "Up", "LookAt", "Lerp".
    struct CameraPos {
        math::vec3 Eye;
        math::vec3 Dir;
        math::vec3 Up;
        math::vec3 LookAt;
        float Time = 0.0f;
        bool Lerp = false;

        bool operator==(const CameraPos& other) const;

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    std::vector<CameraPos> CameraData;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace network
