#include "none.fxh"
technique T { pass P { } }
