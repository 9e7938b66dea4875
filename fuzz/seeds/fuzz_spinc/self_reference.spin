OBJ
  me : "fuzz"
PUB main
  me.main
