// Linked with the whole of one layer's library and the layers below it, so the
// build fails when a layer calls into one above it.
int main()
{
    return 0;
}
