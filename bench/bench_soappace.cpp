// One products call of TavroDiag's against a server given on the command
// line, with the given time-out: prints the result and the time it took.
// For replies paced by the server.
//
//     bench_soappace http://127.0.0.1:PORT/services/productService TIMEOUT

#include "soapcall.h"
#include "tavrosoap.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL TIMEOUT\n", argv[0]);
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    SoapCall call(std::atoi(argv[2]));
    tavrows::ns1__getRegisteredProductsForJox request;
    tavrows::ns1__getRegisteredProductsForJoxResponse response;
    const int error = tavrows::soap_call___ns1__getRegisteredProductsForJox(call.context(), call.endpoint(argv[1]),
                                                                            nullptr, &request, &response);
    std::printf("result %d  entries %d  %lld ms\n", error, response.return_ ? response.return_->__sizeproductDTOs : -1,
                clock.elapsed());
    return 0;
}
