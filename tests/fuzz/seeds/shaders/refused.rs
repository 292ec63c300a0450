// header
subshader A Refuse { k v; }
