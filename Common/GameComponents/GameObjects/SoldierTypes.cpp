/*
 * Defines the posture rows, which are indexed by MovementPosture and must keep its order:
 * MP_Sitting (2) picks the third row, with speed factor 0.5.
 */
#include "Common/GameComponents/GameObjects/SoldierTypes.h"

namespace objects {

const SoldierTypes::PostureRow SoldierTypes::Postures[MP_Count] = {
    {L"Slowly", L"damagezone_stand", L"standing", L"walking", 0.75f, 1.0f, 1.0f},
    {L"Running", L"damagezone_stand", L"running", L"running", 1.0f, 1.0f, 1.0f},
    {L"Sitting", L"damagezone_crouch", L"sitting", L"sitting", 0.5f, 0.5f, 0.9f},
    {L"Crawling", L"damagezone_prone", L"crawling", L"crawling", 0.3f, 0.2f, 0.8f},
};

} // namespace objects
