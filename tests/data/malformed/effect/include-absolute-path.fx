#include "/etc/hostname"
technique T { pass P { } }
