subshader A/*c*/B Water/Deep { v 1 2 3 4; w 1; x true; } stray
/* open