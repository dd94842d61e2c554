// Placeholder until the conversion tool lands.
int main() { return 0; }
