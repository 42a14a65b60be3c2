extern "C" int RegisterZrkNotifier() { return 0; }
