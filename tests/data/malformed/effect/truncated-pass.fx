technique T {
 pass P {
  ZEnable = true;