float4x4 matWorld;
technique Main { pass P0 { } pass P1 { } }
