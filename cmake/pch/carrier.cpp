// The unit a group's precompiled header is made with; it holds no code of its
// own.
int main() {
    return 0;
}
