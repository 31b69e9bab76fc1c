technique T { pass P { } } }
