float4 v = float4(1, 2;
technique T { pass P { } }
