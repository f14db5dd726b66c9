// A library that carries SQLCipher's name and none of its functions, for the
// test of a program that loads SQLCipher when it first opens a bank.
extern "C" int quizdraw_not_sqlcipher()
{
    return 0;
}
