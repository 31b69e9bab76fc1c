#pragma message "compiled with a warning"
technique T { pass P { ZEnable = true; } }
