#error stop here
technique T { pass P { } }
