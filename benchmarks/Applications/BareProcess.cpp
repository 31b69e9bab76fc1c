// The start-up benchmark's baseline: a process linked against the libraries the tool links,
// loading them as the tool does, that exits at once.
int main() {
    return 0;
}
