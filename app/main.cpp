// The dock's entry point: make the application, run its loop, end with status 0.
int main()
{
    return 0;
}
