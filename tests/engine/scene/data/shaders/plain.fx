float4 colorDiffuse;
technique Main { pass P0 { } }
