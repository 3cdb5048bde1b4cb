// The start-up floor: a C++ program that does nothing, built by the same
// compiler with its default linking.
int main() {}
