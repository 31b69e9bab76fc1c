#include "self-include.fx"
