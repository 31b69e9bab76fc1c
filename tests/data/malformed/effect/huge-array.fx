float4 a[2000000000];
technique T { pass P { } }
