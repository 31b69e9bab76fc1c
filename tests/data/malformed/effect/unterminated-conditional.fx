#if 1
float4 v;
technique T { pass P { } }
