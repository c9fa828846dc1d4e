// Start-up is not built yet; the program exists so that the run command has
// something to build and start.
int main()
{
    return 0;
}
