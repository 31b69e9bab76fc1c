#include "../Descs/outside.fxh"
technique T { pass P { } }
