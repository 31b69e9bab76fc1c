#include "Common/GameComponents/Descs/DescManager.h"

// The creators of the desc classes, by object-type name, in the order the tool lists
// them ("Airfield", "Airplane", ... "Vehicle"). Each leaf desc class adds its line here
// as it joins the program.
void DescManager::RegisterDescClasses() {}
