// A program file without a version block.
int main() {
    return 0;
}
