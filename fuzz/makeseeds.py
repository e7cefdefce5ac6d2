#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/.

Small on purpose: recorded replies, crafted archives and sample lists.
Run again after changing it; the seeds are committed."""
import io, os, re, struct, sys, zipfile, zlib

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
out = os.path.join(here, 'corpus')

def put(target, name, data):
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode('utf-8'))

# SOAP replies: the kind byte, then HTTP head and the recorded envelope.
kinds = ['userLogin', 'getRegisteredProductsForJox', 'queryLatestDiagSofts', 'queryLatestPublicSofts',
         'queryHistoryDiagSofts', 'getMobileAppSoftMaxVersion', 'registePermit', 'sendBindingEail',
         'getUserFull', 'updateUserFull', 'getAllNationByLang', 'getProvinceByNidAndLang', 'getCityByPidAndLang']
for i, k in enumerate(kinds):
    with open(os.path.join(root, 'tests', 'soap', 'replies', k + '.xml'), 'rb') as f:
        body = f.read()
    head = b'HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: %d\r\n\r\n' % len(body)
    put('fuzz_soapreplies', k, bytes([i]) + head + body)
    chunked = b'HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n%x\r\n' % len(body) \
        + body + b'\r\n0\r\n\r\n'
    put('fuzz_soapreplies', k + '-chunked', bytes([i]) + chunked)
put('fuzz_soapreplies', 'fault', b'\x00HTTP/1.1 500 Internal Server Error\r\nContent-Length: 200\r\n\r\n'
    b'<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>'
    b'<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>x</faultstring></SOAP-ENV:Fault>'
    b'</SOAP-ENV:Body></SOAP-ENV:Envelope>')

# The library's user-centre replies (its own form: prefix tavro, integer
# codes and data in the product and message services), HTTP head included;
# "#NEXT#" separates the replies of successive calls.
NS = b'http://www.tavrodiag.example'
def uc_reply(op, content, header=b'', chunked=False):
    body = (b'<?xml version="1.0" encoding="UTF-8"?>\n<SOAP-ENV:Envelope'
            b' xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"'
            b' xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/"'
            b' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema"'
            b' xmlns:tavro="' + NS + b'">' + header + b'<SOAP-ENV:Body><tavro:' + op + b'Response xsi:type="tavro:'
            + op + b'Response">' + content + b'</tavro:' + op + b'Response></SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n')
    if chunked:
        return (b'HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n%x\r\n' % len(body)
                + body + b'\r\n0\r\n\r\n')
    return b'HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: %d\r\n\r\n' % len(body) + body
uc_expired = (b'<SOAP-ENV:Header><tavro:authenticateResult><code>-1</code><message>login expired</message>'
              b'</tavro:authenticateResult></SOAP-ENV:Header>')
uc_fault = (b'HTTP/1.1 500 Internal Server Error\r\nContent-Length: 200\r\n\r\n'
            b'<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>'
            b'<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>x</faultstring></SOAP-ENV:Fault>'
            b'</SOAP-ENV:Body></SOAP-ENV:Envelope>')
def result(kind, inner):
    return b'<return xsi:type="tavro:' + kind + b'">' + inner + b'</return>'
login_ok = result(b'LoginResult', b'<code>0</code><message>success</message><cc>100200300</cc>'
                  b'<serverSystemTime>1727000000000</serverSystemTime><token>5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f</token>'
                  b'<userName>demo</userName>')
put('fuzz_userlogin', 'ok', uc_reply(b'userLogin', login_ok))
put('fuzz_userlogin', 'ok-chunked', uc_reply(b'userLogin', login_ok, chunked=True))
put('fuzz_userlogin', 'refused', uc_reply(b'userLogin', result(b'LoginResult', b'<code>383</code><message>wrong</message>')))
put('fuzz_userlogin', 'nocode', uc_reply(b'userLogin', result(b'LoginResult', b'<cc>1</cc><token>t</token>')))
put('fuzz_userlogin', 'expired-header', uc_reply(b'userLogin', login_ok, uc_expired))
put('fuzz_userlogin', 'fault', uc_fault)
# A nil without a value (not XML), which the runtime reads: no nil to it.
short_envelope = lambda op, content: (b'<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsi="'
    b'http://www.w3.org/2001/XMLSchema-instance"><s:Body><t:' + op + b'Response xmlns:t="' + NS + b'">' + content
    + b'</t:' + op + b'Response></s:Body></s:Envelope>')
nil_without_value = {
    'fuzz_userlogin': short_envelope(b'userLogin', b'<return><code>0</code><message xsi:nil/><token>t</token></return>'),
    'fuzz_userproducts': short_envelope(b'getRegisteredProductsForJox', b'<return><code>0</code><message xsi:nil/>'
                                        b'<productDTOs><serialNo xsi:nil/></productDTOs></return>')}
for target, body in nil_without_value.items():
    put(target, 'nil-without-value', b'HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n'
        % len(body) + body)
# (The login's body reaches the form's own target with the login's seeds, below.)
put('fuzz_replyform', 'userproducts-nil-without-value', nil_without_value['fuzz_userproducts'])

def dto(serial, extra=b''):
    return (b'<productDTOs xsi:type="tavro:ProductDTO"><pdtState>1</pdtState><productConfigName>Tavro Jox Pro'
            b'</productConfigName><serialNo>' + serial + b'</serialNo><venderName>Demo Dealer</venderName>' + extra
            + b'</productDTOs>')
def products(entries, code=b'0'):
    return uc_reply(b'getRegisteredProductsForJox',
                    result(b'ProductDTOResult', b'<code>' + code + b'</code><data></data><message>success</message>'
                           + entries))
vendor_ok = uc_reply(b'getVender', result(b'VenderDTOResult',
    b'<code>0</code><data></data><message>success</message><VenderDTO xsi:type="tavro:VenderDTO">'
    b'<address>12 Keyuan Road</address><city>Shenzhen</city><createDate>2020-03-01T00:00:00Z</createDate>'
    b'<validFlag>1</validFlag><venderId>12</venderId><venderName>Demo Dealer</venderName></VenderDTO>'))
put('fuzz_userproducts', 'listed', products(dto(b'986590000101') + dto(b'986590000102')))
# A member under a prefix bound to no namespace, its local part holding a
# colon: read as the runtime alone reads it.
put('fuzz_userproducts', 'prefix-of-no-namespace', products(
    dto(b'986590000101') + b'<productDTOs xmlns:s=""><pdtState>1</pdtState>'
    b'<s:a:serialNo>986590000103</s:a:serialNo><venderName>Demo Dealer</venderName></productDTOs>'))
put('fuzz_userproducts', 'bind-first', products(dto(b'986590000101')) + b'#NEXT#' + vendor_ok)
put('fuzz_userproducts', 'nil-and-split', products(b'<productDTOs xsi:nil="true"/><message>x</message>'
                                                   + dto(b'') + b'<other><a/></other>' + dto(b'986590000901'))
    + b'#NEXT#' + vendor_ok)
put('fuzz_userproducts', 'none', products(b''))
put('fuzz_userproducts', 'refused', products(b'', b'402'))
put('fuzz_userproducts', 'expired', uc_reply(b'getRegisteredProductsForJox',
    result(b'ProductDTOResult', b'<code>-1</code><data></data><message>login expired</message>'), uc_expired))
put('fuzz_userproducts', 'bind-vendor-expired', products(dto(b'986590000101')) + b'#NEXT#'
    + uc_reply(b'getVender', result(b'VenderDTOResult', b'<code>-1</code>'), uc_expired))

put('fuzz_usermailbox', 'vendor', b'\x00' + vendor_ok)
put('fuzz_usermailbox', 'vendor-expired', b'\x00' + uc_reply(b'getVender', result(b'VenderDTOResult', b'<code>-1</code>'),
                                                               uc_expired))
put('fuzz_usermailbox', 'vendor-none', b'\x00' + uc_reply(b'getVender', result(b'VenderDTOResult', b'<code>0</code>')))
put('fuzz_usermailbox', 'vendor-fault', b'\x00' + uc_fault)
count3 = result(b'NewMessageCountResult', b'<code>0</code><data></data><message>success</message>'
                b'<newMessageCount>3</newMessageCount>')
put('fuzz_usermailbox', 'count', b'\x01' + uc_reply(b'queryNewMessageCount', count3))
put('fuzz_usermailbox', 'count-chunked', b'\x01' + uc_reply(b'queryNewMessageCount', count3, chunked=True))
put('fuzz_usermailbox', 'count-expired', b'\x01' + uc_reply(b'queryNewMessageCount', count3, uc_expired))
put('fuzz_usermailbox', 'count-empty-header', b'\x01' + uc_reply(b'queryNewMessageCount', count3,
                                                                   b'<SOAP-ENV:Header/>'))
put('fuzz_usermailbox', 'count-refused', b'\x01' + uc_reply(b'queryNewMessageCount',
    result(b'NewMessageCountResult', b'<code>500</code>')))

# Archives: plain, folders, a name climbing out, an absolute one, stored
# and deflated data, a bad CRC.
def archive(entries, method=zipfile.ZIP_DEFLATED):
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', method) as z:
        for name, data in entries:
            # A fixed time keeps the committed seeds the same at every run.
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
    return b.getvalue()
put('fuzz_zipextract', 'plain.zip', archive([('a.txt', 'hello'), ('dir/b.bin', bytes(range(256)))]))
put('fuzz_zipextract', 'stored.zip', archive([('s.txt', 'stored data'), ('e/', '')], zipfile.ZIP_STORED))
put('fuzz_zipextract', 'climb.zip', archive([('../evil.txt', 'x'), ('a/../../evil2.txt', 'y'), ('/abs.txt', 'z'),
                                              ('C:\\win.txt', 'w'), ('ok\\back.txt', 'v')]))
bad = bytearray(archive([('crc.txt', 'checksum')], zipfile.ZIP_STORED))
bad[bad.find(b'checksum')] ^= 0xFF
put('fuzz_zipextract', 'badcrc.zip', bytes(bad))
put('fuzz_zipextract', 'empty.zip', archive([]))

# Archives whose end record declares more entries than they hold: one stored
# entry, then a zip64 end record and its locator (or the plain end record)
# with the count.
def declaring(count, zip64=True):
    z = archive([('one.txt', 'the only entry')], zipfile.ZIP_STORED)
    end = z.rfind(b'PK\x05\x06')
    cd_size, cd_offset = struct.unpack('<II', z[end + 12:end + 20])
    z = z[:end]
    if not zip64:
        return z + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, cd_size, cd_offset, 0)
    record = len(z)
    z += struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, count, count, cd_size, cd_offset)
    z += struct.pack('<IIQI', 0x07064b50, 0, record, 1)
    return z + struct.pack('<IHHHHIIH', 0x06054b50, 0xffff, 0xffff, 0xffff, 0xffff, 0xffffffff, 0xffffffff, 0)
huge = [('count-7ffffffe.zip', declaring(0x7FFFFFFE)), ('count-30m.zip', declaring(30000000)),
        ('count-65535.zip', declaring(65535, False)), ('count-2.zip', declaring(2, False))]
for name, data in huge:
    put('fuzz_zipextract', name, data)

# The file-based installation: the archives above, a name with a NUL and
# one with a line break, and two central entries sharing one entry's data.
for name in ('plain.zip', 'stored.zip', 'climb.zip', 'badcrc.zip', 'empty.zip'):
    with open(os.path.join(out, 'fuzz_zipextract', name), 'rb') as f:
        put('fuzz_packageinstall', name, f.read())
for name, data in huge:
    put('fuzz_packageinstall', name, data)
# zipfile cuts a name at a NUL, so the name goes in with a placeholder of
# its length, patched in the bytes (local and central header).
names = archive([('..#/trav6.txt', 'nul'), ('forged\nline.txt', 'lf'), ('dir/ok.txt', 'ok')], zipfile.ZIP_STORED)
put('fuzz_packageinstall', 'names.zip', names.replace(b'..#/', b'..\x00/'))
shared = archive([('s0.bin', bytes(4096))])
end = shared.rfind(b'PK\x05\x06')
cd = shared.rfind(b'PK\x01\x02')
entry = shared[cd:end]
second = entry[:46] + b's1.bin' + entry[46 + 6:]
put('fuzz_packageinstall', 'shared.zip', shared[:end] + second
    + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, 2 * len(entry), cd, 0))
# Names that meet only on a case-insensitive, normalising drive, with 9 MiB
# (deflated small) so that the installer weighs a spread over threads.
meeting = archive([('big/Data.bin', bytes(9 << 20)), ('big/data.bin', 'later'), ('big/caf\u00e9.txt', 'nfc'),
                   ('big/cafe\u0301.txt', 'nfd'), ('big/LONGFI~1.BIN', 'alias')])
put('fuzz_zipextract', 'meeting.zip', meeting)
put('fuzz_packageinstall', 'meeting.zip', meeting)

# XML lists: the three roots with a record, and broken forms.
soft = ('<soft softId="7"><softName>BMW</softName><softPackageID>BMW</softPackageID>'
        '<version>V10.10</version><type>1</type><lang>1001</lang></soft>')
for root_name in ('profile', 'setup', 'waitsetup'):
    put('fuzz_xmllists', root_name + '.xml',
        '<?xml version="1.0" encoding="UTF-8"?>\n<%s>\n  %s\n</%s>\n' % (root_name, soft, root_name))
put('fuzz_xmllists', 'noncharacter.xml', '<?xml version="1.0"?><setup><soft softId="1"><softName>&#xFFFE;</softName>'
    '</soft></setup>')
put('fuzz_xmllists', 'broken.xml', '<setup><soft softId="1">')
put('fuzz_xmllists', 'otherroot.xml', '<?xml version="1.0"?><other/>')

# The configuration document: the embedded one and a cut copy.
with open(os.path.join(root, 'widgets', 'resources', 'rxsetting.xml'), 'rb') as f:
    doc = f.read()
put('fuzz_configdocument', 'rxsetting.xml', doc)
put('fuzz_configdocument', 'cut.xml', doc[:len(doc) // 2])

# Deep nesting for every reader of XML: just past the readers' bound of 256
# levels, and 20 000 levels left open (as much as a run's input length
# holds), inside the element where each reader looks.
def deep(levels, name=b'a', closed=True):
    return (b'<' + name + b'>') * levels + ((b'</' + name + b'>') * levels if closed else b'')
def deep_pair(target, make, ext='', open_too=True):
    put(target, 'deep-257' + ext, make(deep(257)))
    if open_too:
        put(target, 'deep-open' + ext, make(deep(20000, closed=False)))
ncp = lambda inner: b'<?xml version="1.0" encoding="UTF-8"?><NCP><productSerialNo>1</productSerialNo>' + inner + b'</NCP>'
deep_pair('fuzz_ncpseriallist', ncp, '.xml')
deep_pair('fuzz_ncpsoftlist', lambda inner: ncp(b'<auto name="A" autoTypeId="1"><autoVersion topVersion="V1" code="A"/>'
                                                 b'<auto-version version="1">' + inner + b'</auto-version></auto>'), '.xml')
deep_pair('fuzz_xmllists', lambda inner: ('<?xml version="1.0"?><setup>%s' % soft).encode() + inner + b'</setup>', '.xml')
deep_pair('fuzz_configdocument', lambda inner: doc.replace(b'</rxWidgetsConfig>', inner + b'</rxWidgetsConfig>')[:65536],
          '.xml')
# A DTD just past the readers' bound of 256 declarations, before the root.
def with_dtd(text):
    at = text.index(b'?>') + 2 if text.startswith(b'<?xml') else 0
    dtd = b'<!DOCTYPE r [' + b''.join(b'<!ATTLIST r a%d CDATA #IMPLIED>' % i for i in range(257)) + b']>'
    return text[:at] + dtd + text[at:]
put('fuzz_ncpseriallist', 'declarations-257.xml', with_dtd(ncp(b'')))
put('fuzz_xmllists', 'declarations-257.xml',
    with_dtd(('<?xml version="1.0"?><setup>%s</setup>' % soft).encode()))
def soap_seed(i, envelope):
    return bytes([i]) + (b'HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: %d\r\n\r\n'
                         % len(envelope)) + envelope
for i, k in enumerate(kinds):
    with open(os.path.join(root, 'tests', 'soap', 'replies', k + '.xml'), 'rb') as f:
        body = f.read()
    at = body.find(b'</return>')
    if at < 0:
        continue
    deep_pair('fuzz_soapreplies', lambda inner: soap_seed(i, body[:at] + inner + body[at:]), '-' + k,
              k in ('userLogin', 'getMobileAppSoftMaxVersion', 'getUserFull', 'getAllNationByLang'))
deep_pair('fuzz_userlogin', lambda inner: uc_reply(b'userLogin', login_ok.replace(b'</return>', inner + b'</return>')))
deep_pair('fuzz_userproducts', lambda inner: products(dto(b'986590000101', inner)))
deep_pair('fuzz_usermailbox', lambda inner: b'\x01' + uc_reply(b'queryNewMessageCount',
                                                                 count3.replace(b'</return>', inner + b'</return>')))

# One large entity referenced many times, as much as a run's input holds
# (30 000 characters, 8 000 references: 240 M characters expanded), where
# each reader looks; and a parameter entity copied as often into the DTD.
# No reader takes either.
big = b'A' * 30000
def with_dtd_of(text, dtd):
    at = text.index(b'?>') + 2 if b'<?xml' in text[:8] else 0
    return text[:at] + b'<!DOCTYPE r [' + dtd + b']>' + text[at:]
def rebody(seed, change):  # a change of an HTTP reply's body, its length kept right
    at = seed.index(b'\r\n\r\n') + 4
    head, body = seed[:at], change(seed[at:])
    return re.sub(rb'Content-Length: \d+', b'Content-Length: %d' % len(body), head) + body
def entity_pair(target, make, ext=''):
    large = make(b'&a;' * 8000, lambda text: with_dtd_of(text, b'<!ENTITY a "' + big + b'">'))
    parameter = make(b'', lambda text: with_dtd_of(text, b'<!ENTITY % p "<!-- ' + big + b' -->">' + b'%p;' * 8000))
    assert len(large) <= 65536 and len(parameter) <= 65536
    put(target, 'entity-large' + ext, large)
    put(target, 'entity-parameter' + ext, parameter)
entity_pair('fuzz_ncpseriallist', lambda refs, dtd: dtd(ncp(b'<productSerialNo>' + refs + b'</productSerialNo>')), '.xml')
entity_pair('fuzz_ncpsoftlist', lambda refs, dtd: dtd(ncp(
    b'<auto name="A" autoTypeId="1"><autoVersion topVersion="V1" code="A"/><auto-version version="1">'
    b'<auto-software lanId="2" softDesc="' + refs + b'">1</auto-software></auto-version></auto>')), '.xml')
entity_pair('fuzz_xmllists', lambda refs, dtd: dtd(
    ('<?xml version="1.0"?><setup>%s</setup>' % soft).encode().replace(b'BMW</softName>', refs + b'</softName>')),
    '.xml')
entity_pair('fuzz_configdocument', lambda refs, dtd: dtd(doc.replace('fontFamily="微软雅黑"'.encode(),
                                                                    b'fontFamily="' + refs + b'"')), '.xml')
with open(os.path.join(root, 'tests', 'soap', 'replies', 'userLogin.xml'), 'rb') as f:
    login_body = f.read()
entity_pair('fuzz_soapreplies', lambda refs, dtd: rebody(soap_seed(0, login_body), lambda b: dtd(
    b.replace(b'</return>', refs + b'</return>', 1))))
entity_pair('fuzz_userlogin', lambda refs, dtd: rebody(uc_reply(b'userLogin', login_ok.replace(b'demo', refs)), dtd))
entity_pair('fuzz_userproducts', lambda refs, dtd: rebody(products(dto(refs)), dtd))
entity_pair('fuzz_usermailbox', lambda refs, dtd: b'\x01' + rebody(uc_reply(b'queryNewMessageCount', count3.replace(
    b'<message>success', b'<message>' + refs)), dtd))
# Control characters in the look document's texts.
put('fuzz_configdocument', 'control-font.xml', doc.replace('fontFamily="微软雅黑"'.encode(), b'fontFamily="Ari&#0;al"'))
put('fuzz_configdocument', 'control-colour.xml', doc.replace(b'color="255,255,255"', b'color="255,255,255&#x1b;"', 1))

# Many distinct attribute names, namespace declarations among them: a few
# hundred, and as many as a run's input holds, on the response element or one
# new name on each of many elements.
def names(n, pattern):
    return b''.join(pattern % i for i in range(n))
def named_set(target, make):
    for n, m in ((257, 257), (6000, 3000)):
        put(target, 'attributes-%d' % n, make(names(n, b' a%d=""'), b''))
        put(target, 'declarations-%d' % m, make(names(m, b' xmlns:p%d="urn:x"'), b''))
    put(target, 'attributes-one-per-element', make(b'', names(4000, b'<x a%d=""/>')))
named_set('fuzz_soapreplies', lambda attributes, inner: soap_seed(0, login_body.replace(
    b'<ns1:userLoginResponse', b'<ns1:userLoginResponse' + attributes).replace(b'</return>', inner + b'</return>')))
uc_named = lambda op, content: lambda attributes, inner: rebody(uc_reply(
    op, content.replace(b'</return>', inner + b'</return>')), lambda body: body.replace(
        b'Response xsi:type', b'Response' + attributes + b' xsi:type'))
named_set('fuzz_userlogin', uc_named(b'userLogin', login_ok))
named_set('fuzz_userproducts', uc_named(b'getRegisteredProductsForJox',
                                        result(b'ProductDTOResult', b'<code>0</code>' + dto(b'986590000101'))))
named_set('fuzz_usermailbox', lambda attributes, inner: b'\x01' + uc_named(b'queryNewMessageCount', count3)(
    attributes, inner))

# Lists as servers with multi-reference values write them: a new prefix for
# every entry; and names hidden from a reader
# that does not read the text as the runtime does (a quote in a comment, an
# entity that takes the closing quote, '=' in an element name).
def multiref_products(n):
    entry = lambda i: b'<serialNo>9865%08d</serialNo><venderName>T</venderName>' % i
    p = lambda i: b'ns%d' % (i + 3)
    items = b''.join(b'<productDTOs xsi:type="' + p(i) + b':ProductDTO" xmlns:' + p(i) + b'="' + NS + b'">'
                     + entry(i) + b'</productDTOs>' for i in range(n))
    return login_body.replace(b'userLoginResponse', b'getRegisteredProductsForJoxResponse').replace(
        b'</return>', items + b'</return>')
put('fuzz_soapreplies', 'multiref-prefixed', soap_seed(1, multiref_products(150)))
# The same as multiRef values after the response, the last one given twice
# (an id given twice is refused before the runtime reads the reply).
def multiref_values(n):
    entry = lambda i: b'<serialNo>9865%08d</serialNo><venderName>T</venderName>' % i
    value = lambda i: (b'<multiRef id="id%d" xsi:type="ns%d:ProductDTO" xmlns:ns%d="' % (i + 1, i + 3, i + 3) + NS
                       + b'">' + entry(i) + b'</multiRef>')
    refs = b''.join(b'<productDTOs href="#id%d"/>' % (i + 1) for i in range(n))
    values = b''.join(value(i) for i in range(n)) + value(n - 1)
    return login_body.replace(b'userLoginResponse', b'getRegisteredProductsForJoxResponse').replace(
        b'</return>', refs + b'</return>').replace(b'</soapenv:Body>', values + b'</soapenv:Body>')
put('fuzz_soapreplies', 'multiref-values', soap_seed(1, multiref_values(100)))
for k, hidden in (('comment-quote', b'<!-- a=" -->' + names(2000, b'<x a%d=""/>') + b'<!-- " -->'),
                  ('entity-quote', b'<x y="&">;" ' + names(3000, b'a%d ') + b'/>'),
                  ('equals-in-name', b'<x=" ' + names(3000, b'a%d ') + b'"/>')):
    put('fuzz_soapreplies', 'hidden-names-' + k, soap_seed(0, login_body.replace(b'</return>', hidden + b'</return>')))

# Content-disposition values.
for i, v in enumerate(['attachment; filename="BMW_V10.20.zip"', 'attachment; filename=../../etc/passwd',
                       'filename="C:\\Orbel\\Setup.exe"', 'attachment; filename=".hidden"',
                       'attachment; filename="Setup.xml"', 'attachment; filename="\u4e2d\u6587.zip"',
                       'attachment', 'filename=']):
    put('fuzz_packagefilename', 'cd%d' % i, v)
# Markers of kept packages (MarkerBytes long, NUL-padded): whole, placing a placeholder, naming nothing yet,
# cut short, a name only, a user's notes, the earlier form, a hidden name, a number written otherwise.
def marker(text, size=1024):
    data = text.encode('utf-8')
    return data + b'\0' * (size - len(data)) if len(data) < size else data
heading = 'TavroDiag: the marker of a package kept in this folder (2)\n'
digest = 'file 4096 0123456789abcdef0123456789abcdef\n'
for i, v in enumerate([marker(heading + 'leaf keep (2).zip\n' + digest),
                       marker(heading + 'leaf \u5b9d\u9a6c.zip\n' + digest + 'placing \u5b9d\u9a6c.zip 1765790000\n'),
                       marker(heading), marker(heading + 'leaf keep.zip\n' + digest)[:300],
                       marker(heading + 'leaf keep.zip\n'), 'my notes',
                       'keep.zip\n259 1 1835011 4096 1765790000 123456789\n',
                       marker(heading + 'leaf .tavro-download-x\n' + digest),
                       marker(heading + 'leaf keep.zip\nfile 04096 0123456789abcdef0123456789abcdef\n')]):
    put('fuzz_packagefilename', 'marker%d' % i, v)
# Markers of packages deciphered in place: the plain archive's digest, with a placeholder's line after it, in the
# wrong order, twice, and one in capitals.
plain = 'plain 4090 fedcba9876543210fedcba9876543210\n'
for i, v in enumerate([marker(heading + 'leaf keep.zip\n' + digest + plain),
                       marker(heading + 'leaf keep.zip\n' + digest + plain + 'placing keep.zip 1765790000\n'),
                       marker(heading + 'leaf keep.zip\n' + digest + 'placing keep.zip 1765790000\n' + plain),
                       marker(heading + 'leaf keep.zip\n' + digest + plain + plain),
                       marker(heading + 'leaf keep.zip\n' + digest + plain.upper().replace('PLAIN', 'plain'))]):
    put('fuzz_packagefilename', 'plainmarker%d' % i, v)
# Markers of packages whose installation is recorded: after the other lines, before them, twice, and a near word.
placing = 'placing keep.zip 1765790000\n'
for i, v in enumerate([marker(heading + 'leaf keep.zip\n' + digest + 'installed\n'),
                       marker(heading + 'leaf keep.zip\n' + digest + plain + placing + 'installed\n'),
                       marker(heading + 'leaf keep.zip\n' + digest + 'installed\n' + plain),
                       marker(heading + 'leaf keep.zip\n' + digest + 'installed\ninstalled\n'),
                       marker(heading + 'leaf keep.zip\n' + digest + 'installed \n')]):
    put('fuzz_packagefilename', 'installedmarker%d' % i, v)
# Names of the program's own files there, in other cases and forms.
for i, v in enumerate(['attachment; filename="WaitSetup.xml.abcdef"', 'attachment; filename="setup.XML.Abc123"',
                       'attachment; filename="sn.xml"', 'attachment; filename="Setup.xml. "',
                       'attachment; filename="\u017fetup.xml.lock"', 'attachment; filename="Setup.xml.unreadable-1"',
                       'attachment; filename="Setup.xml.zip"']):
    put('fuzz_packagefilename', 'own%d' % i, v)

# Sites.
for i, v in enumerate(['http://product.example/platform', '127.0.0.1:8080', 'http://[::1]:65536/x/',
                       'download.example/platform/', 'host:', ':80', 'http://a:b@c:99', '']):
    put('fuzz_sites', 'site%d' % i, v)

# Packages: plain, with the trailer, the trailer alone.
put('fuzz_packagecipher', 'plain.zip', archive([('a.txt', 'hello')]))
put('fuzz_packagecipher', 'enciphered', b'\x8a\x17\x00\x42' * 8 + b'JOXENC')
put('fuzz_packagecipher', 'trailer', b'JOXENC')

# Window-socket frames: a post, a copy-data block, two frames back to back.
def frame(kind, body):
    b = struct.pack('>IHB', 0x4F524257, 1, kind) + body
    return struct.pack('>I', len(b)) + b
post = frame(1, struct.pack('>IQq', 0xC001, 1, -2))
copy = frame(2, struct.pack('>QQI', 3, 4, 12) + b'command line')
put('fuzz_windowframe', 'post', post)
put('fuzz_windowframe', 'copydata', copy)
put('fuzz_windowframe', 'two', post + copy)
put('fuzz_windowframe', 'short', post[:5])

# Power-scheme stores: a fresh one as the program writes it, XP-only, an
# extra scheme, damaged values (text, too large, negative, a fraction, a
# short or long pair, null), not an object, and cut short.
import json
def power_store(display=(600, 300), extra=None, xp_video=(1200, 300)):
    values = {
        '{7516B95F-F776-4464-8C53-06167F40CC99}/{3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E}': list(display),
        '{0012EE47-9041-4B5D-9B77-535FBA8B1442}/{6738E2C4-E8A5-4A42-B16A-E040E769756E}': [1200, 600],
        '{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}/{29F6C1DB-86DA-48C5-9FDB-F2B67B1F44DA}': [1800, 900],
        '{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}/{9D7815A6-7EE4-497E-8888-515A05F02364}': [0, 0]}
    schemes = {'{381B4222-F694-41F0-9685-FF5BB260DF2E}': {
        'name': 'Balanced', 'description': 'Balances performance and energy use.', 'values': values}}
    if extra:
        schemes.update(extra)
    return {'win7': {'active': '{381B4222-F694-41F0-9685-FF5BB260DF2E}', 'schemes': schemes},
            'xp': {'active': 0, 'schemes': {'0': {'name': 'Home/Office Desk', 'description': '',
                                                 'video': list(xp_video), 'spindown': [1800, 600],
                                                 'idle': [0, 300]}}}}
def put_json(name, obj):
    put('fuzz_powerschemes', name, json.dumps(obj, indent=4, ensure_ascii=False) + '\n')
put_json('fresh.json', power_store())
put_json('xponly.json', {'xp': power_store()['xp']})
put_json('copy.json', power_store(extra={'{12345678-1234-1234-1234-123456789ABC}': {
    'name': 'Copy \u4e2d', 'description': 'mine', 'values': {
        '{7516B95F-F776-4464-8C53-06167F40CC99}/{3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E}': [60, 30]}}}))
for name, value in [('text', ['600', 300]), ('large', [1e20, 300]), ('negative', [-1, 300]),
                    ('fraction', [600.5, 300]), ('short', [600]), ('long', [600, 300, 5]), ('null', None)]:
    put_json('value-%s.json' % name, power_store(display=value) if isinstance(value, list) and len(value) == 2
             else dict(power_store(), win7=dict(power_store()['win7'], schemes={
                 '{381B4222-F694-41F0-9685-FF5BB260DF2E}': {'name': 'Balanced', 'values': {
                     '{7516B95F-F776-4464-8C53-06167F40CC99}/{3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E}': value}}})))
put_json('xp-damaged.json', power_store(xp_video=('x', 1e12)))
put('fuzz_powerschemes', 'array.json', '[1, 2, 3]\n')
put('fuzz_powerschemes', 'cut.json', json.dumps(power_store(), indent=4)[:300])
put('fuzz_powerschemes', 'empty.json', '')

# The old web service's replies off the socket, after a byte choosing a list
# query (0) or a package download (1): as sent, chunked, the refusal, and
# compressed though "identity" was asked for (gzip, deflate, br, a gzip bomb
# of 60 MB in under 64 KB), with and without a length; a list declared past
# its cap.
import gzip
def oldweb(kind, fields, body):
    head = b'HTTP/1.1 200 OK\r\n' + b''.join(f + b'\r\n' for f in fields) + b'\r\n'
    return bytes([kind]) + head + body
def sized(body):
    return b'Content-Length: %d' % len(body)
sn = b'<?xml version="1.0" encoding="UTF-8"?>\n<NCP><productSerialNo>980540000101</productSerialNo></NCP>\n'
package = archive([('V10.20/INI_EN', '[Info]\r\nVersion=10.20\r\n')], zipfile.ZIP_STORED)
named = b'content-disposition: attachment;filename="MKBMW_10.20.zip"'
bomb = gzip.compress(bytes(60 << 20), 9, mtime=0)
for kind, prefix, body, extra in ((0, 'list', sn, []), (1, 'package', package, [named])):
    put('fuzz_oldwebreply', prefix + '-identity', oldweb(kind, extra + [sized(body)], body))
    put('fuzz_oldwebreply', prefix + '-chunked', oldweb(kind, extra + [b'Transfer-Encoding: chunked'],
                                                      b'%x\r\n' % len(body) + body + b'\r\n0\r\n\r\n'))
    gz = gzip.compress(body, 9, mtime=0)
    put('fuzz_oldwebreply', prefix + '-gzip', oldweb(kind, extra + [b'Content-Encoding: gzip', sized(gz)], gz))
    put('fuzz_oldwebreply', prefix + '-gzip-unsized', oldweb(kind, extra + [b'Content-Encoding: gzip'], gz))
    put('fuzz_oldwebreply', prefix + '-deflate', oldweb(kind, extra + [b'Content-Encoding: deflate'],
                                                      zlib.compress(body, 9)))
    put('fuzz_oldwebreply', prefix + '-br', oldweb(kind, extra + [b'content-encoding: Identity, br', b'Content-Length: 5'],
                                                 b'\x0b\x02\x80xy'))
    put('fuzz_oldwebreply', prefix + '-bomb', oldweb(kind, extra + [b'Content-Encoding: gzip', sized(bomb)], bomb))
    put('fuzz_oldwebreply', prefix + '-bomb-unsized', oldweb(kind, extra + [b'Content-Encoding: gzip'], bomb))
put('fuzz_oldwebreply', 'list-refusal', oldweb(0, [b'Content-Length: 86'], b'<NCP><result>no</result></NCP>'.ljust(86)))
put('fuzz_oldwebreply', 'list-declared-past-cap', oldweb(0, [b'Content-Length: 33554433'], sn))

# Replies that make far more than their size: one long text that many
# entries refer to (href), and many empty records; each as much as a run's
# input holds (64 KB).
def tavro_reply(op, content):
    return (b'<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"'
            b' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><soap:Body><ns1:' + op + b'Response xmlns:ns1="'
            + NS + b'"><return><code>0</code>' + content + b'</return></ns1:' + op + b'Response></soap:Body>'
            b'</soap:Envelope>')
def soft_list(op, records):
    return tavro_reply(op, b'<tavroJoxSoftList>' + records + b'</tavroJoxSoftList>')
shared_serial = (b'<productDTOs><serialNo id="s">' + b'7' * 32000 + b'</serialNo></productDTOs>'
                 + b'<productDTOs><serialNo href="#s"/></productDTOs>' * 650)
shared_description = (b'<tavroJoxSoft><lanId>1</lanId><softId>1</softId><versionDetailId>1</versionDetailId>'
                      b'<softExplain id="d">' + b'd' * 30000 + b'</softExplain><softPackageID id="p">'
                      + b'p' * 3000 + b'</softPackageID></tavroJoxSoft>'
                      + b'<tavroJoxSoft><softExplain href="#d"/><softPackageID href="#p"/></tavroJoxSoft>' * 360)
shapes = [(1, b'getRegisteredProductsForJox', 'shared-serial', shared_serial),
          (1, b'getRegisteredProductsForJox', 'empty-records', b'<productDTOs/>' * 4500)]
for i, op in ((2, b'queryLatestDiagSofts'), (3, b'queryLatestPublicSofts'), (4, b'queryHistoryDiagSofts')):
    shapes += [(i, op, 'shared-description-' + op.decode(), shared_description),
               (i, op, 'empty-records-' + op.decode(), b'<tavroJoxSoft/>' * 4200)]
for i, op, name, content in shapes:
    envelope = soft_list(op, content) if i != 1 else tavro_reply(op, content)
    seed = soap_seed(i, envelope)
    assert len(seed) <= 65536, name
    put('fuzz_soapreplies', name, seed)
for name, content in (('shared-serial', shared_serial), ('empty-records', b'<productDTOs/>' * 4500)):
    seed = products(content)
    assert len(seed) <= 65536, name
    put('fuzz_userproducts', name, seed)

# Ids, references and names in the shapes that cost the runtime the square
# of their number when it read them itself, each as much as a run's input
# holds: what it is handed now holds none of them (formcheck.h).
def numbers(n, refs_first):
    ids = b''.join(b'<tavroJoxSoft><lanId id="l%d">1</lanId><softId id="s%d">2</softId>'
                   b'<versionDetailId id="v%d">3</versionDetailId></tavroJoxSoft>' % (i, i, i) for i in range(n))
    refs = b''.join(b'<tavroJoxSoft><lanId href="#l%d"/><softId href="#s%d"/><versionDetailId href="#v%d"/>'
                    b'</tavroJoxSoft>' % (i, i, i) for i in range(n))
    return refs + ids if refs_first else ids + refs
def chain(n, twice=False):
    step = lambda i: b'<x href="#c%d"/>' % (i + 1)
    return (b'<tavroJoxSoft><x href="#c0"/></tavroJoxSoft>',
            b''.join(b'<multiRef id="c%d">' % i + step(i) * (2 if twice else 1) + b'</multiRef>' for i in range(n))
            + b'<multiRef id="c%d">end</multiRef>' % n)
families = [
    ('ids', b''.join(b'<tavroJoxSoft id="r%d">   </tavroJoxSoft>' % i for i in range(1500)), b''),
    ('back-references', numbers(220, False), b''),
    ('forward-references', numbers(220, True), b''),
    ('chain', *chain(1300)),
    ('doubling', *chain(800, True)),
    ('loop', b'<tavroJoxSoft href="#r"/>', b'<multiRef id="r"><softName>x</softName><y href="#r"/></multiRef>'),
    ('namespaces', b''.join(b'<x xmlns:p="urn:%d"/>' % i for i in range(40)), b''),
    ('nested-declarations', b''.join(b'<a xmlns:p%d="urn:x%d">' % (i, i % 20) for i in range(1500))
     + b'<p0:x/>' * 200 + b'</a>' * 1500, b''),
    ('nesting', b'<a>' * 7000 + b'</a>' * 7000, b''),
]
def soft_list_after(op, records, after):
    return soft_list(op, records).replace(b'</soap:Body>', after + b'</soap:Body>')
for name, records, after in families:
    seed = soap_seed(3, soft_list_after(b'queryLatestPublicSofts', records, after))
    assert len(seed) <= 65536, name
    put('fuzz_soapreplies', 'family-' + name, seed)
    put('fuzz_replyform', 'family-' + name, soft_list_after(b'queryLatestPublicSofts', records, after))
# Ids and references of other namespaces are only carried along; the
# encoding's of the other SOAP version mean nothing.
put('fuzz_replyform', 'other-namespaces-id-ref', soft_list_after(b'queryLatestPublicSofts',
    b'<tavroJoxSoft xsi:ref="#l1" xsi:id="l1" xml:id="k"><lanId>1</lanId></tavroJoxSoft>'
    b'<tavroJoxSoft xmlns:c="http://www.w3.org/2003/05/soap-encoding" c:ref="l1" c:id="x"/>', b''))
# The shapes that cost the form itself more than its size until it read in
# one pass, measured each value once and hashed with a key of its own, as
# much of each as a run's input holds: a value full of references, ids
# nested in one value each referred to once, and names and ids that
# libstdc++'s std::hash sends to one value (stdhashcollisions.h).
def std_hash_collisions(pairs, avoid=b'\t\n\r >/=:<&"\'\0', seed=1):
    import random
    M = 2**64
    mul = (0xc6a4a793 << 32) + 0x5bd1e995
    inv = pow(mul, -1, M)
    shift_mix = lambda v: v ^ (v >> 47)
    mix = lambda b: shift_mix(b * mul % M) * mul % M
    unmix = lambda v: shift_mix(v * inv % M) * inv % M
    rng = random.Random(seed)
    clean = lambda b: all(((b >> (8 * i)) & 0xff) not in avoid for i in range(8))
    def block():
        while True:
            b = rng.getrandbits(64)
            if clean(b):
                return b
    state = 0xc70f6907 ^ (16 * pairs * mul % M)
    keys = [b'']
    for _ in range(pairs):
        x1, x2 = block(), block()
        after = ((state ^ mix(x1)) * mul % M) ^ mix(x2)
        while True:
            y1 = block()
            y2 = unmix(((state ^ mix(y1)) * mul % M) ^ after)
            if y1 != x1 and clean(y2):
                break
        pack = lambda a, b: struct.pack('<QQ', a, b)
        keys = [k + p for k in keys for p in (pack(x1, x2), pack(y1, y2))]
        state = after * mul % M
    return keys
nested = b''.join(b'<a id="n%d">' % i for i in range(1700)) + b"</a>" * 1700
keys = std_hash_collisions(8)
bound = [
    ('value-of-amp', b'<tavroJoxSoft x="' + b'&amp;' * 12000 + b'"/>', b''),
    ('value-of-empty-references', b'<tavroJoxSoft x="' + b'&;' * 30000 + b'"/>', b''),
    ('value-of-unknown-names', b'<tavroJoxSoft x="' + b'&q;' * 20000 + b'"/>', b''),
    ('value-of-last-names', b'<tavroJoxSoft x="' + b'&yuml;' * 10000 + b'"/>', b''),
    ('names-of-characters', b'<tavroJoxSoft x="&iexcl;&Agrave;&agrave;&NBSP;&;&q;&LT;&lt;" id="a&iexcl;"><softName>'
     b'&eth;&ETH;&szlig;&nbsp"x;&abcdefgh;<![CDATA[&q;]]></softName></tavroJoxSoft><tavroJoxSoft href="#a&#xA1;"/>', b''),
    ('nested-ids-referred', b'<tavroJoxSoft><x>' + b''.join(b'<b href="#n%d"/>' % i for i in range(1700))
     + b'</x></tavroJoxSoft>', b'<multiRef id="v">' + nested + b'</multiRef>'),
    ('colliding-ids', b''.join(b'<tavroJoxSoft id="' + k + b'"/>' for k in keys), b''),
    ('colliding-prefixes', b''.join(b'<a xmlns:' + k + b'="urn:x">' for k in keys) + b'</a>' * len(keys), b''),
    ('colliding-names', b'<tavroJoxSoft' + b''.join(b' ' + k + b'=""' for k in keys) + b'/>', b''),
    # A value of names the runtime looks up, copied to each element that
    # refers to it (the runtime reads each copy); a text the form keeps as it
    # came, of them too.
    ('attribute-of-names-referred', b'<tavroJoxSoft>' + b'<x href="#v"/>' * 4000 + b'</tavroJoxSoft>',
     b'<multiRef id="v" a="' + b'&q;' * 80 + b'">t</multiRef>'),
    ('text-of-names-referred', b'<tavroJoxSoft>' + b'<x href="#v"/>' * 4000 + b'</tavroJoxSoft>',
     b'<multiRef id="v">' + b'&q;' * 80 + b'</multiRef>'),
    ('kept-text-of-empty-references', b'<tavroJoxSoft><softName>x<b id="i"/>' + b'&;' * 10000
     + b'</softName></tavroJoxSoft>', b''),
    # A value of elements with many attributes, referred to: the runtime
    # looks each attribute of each copy up in its list.
    ('attributes-referred', b'<tavroJoxSoft>' + b'<x href="#v"/>' * 12 + b'</tavroJoxSoft>',
     b'<multiRef id="v">' + (b'<z' + b''.join(b' a%d=""' % a for a in range(16)) + b'/>') * 300 + b'</multiRef>'),
    # The same copied past the call's bound (refused before anything is
    # copied), and attributes of one letter without values (the form's own
    # costliest bytes).
    ('attributes-referred-past-the-bound', b'<tavroJoxSoft>' + b'<x href="#v"/>' * 14 + b'</tavroJoxSoft>',
     b'<multiRef id="v">' + (b'<z' + b''.join(b' a%d=""' % a for a in range(16)) + b'/>') * 300 + b'</multiRef>'),
    ('attributes-without-values', (b'<tavroJoxSoft' + b''.join(b' ' + bytes([c]) for c in b'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ')
                                   + b'/>') * 500, b''),
    # A value of empty elements no member takes, referred to by records: the
    # runtime reads each copy's elements through the record's members.
    ('elements-referred', b'<tavroJoxSoft href="#v"/>' * 12, b'<multiRef id="v">' + b'<a/>' * 300 + b'</multiRef>'),
    # One prefix bound anew to namespaces the runtime takes for the
    # encoding's, with the names it reads there: the form's list of
    # attributes, which the runtime clears at each element, grows long;
    # then elements, and copies of them.
    ('rebound-prefix', b'<tavroJoxSoft><m id="i"/>' + b''.join(
        b'<a xmlns:e="http://www.w3.org/%d/soap-encoding" e:arrayType="x" e:itemType="x" e:offset="" e:position=""'
        b' e:arraySize="" e:z0="" e:z1=""/>' % k for k in range(26)) + b'<a/>' * 6000 + b'</tavroJoxSoft>'
     + b'<tavroJoxSoft href="#v"/>' * 3, b'<multiRef id="v">' + b'<a/>' * 1000 + b'</multiRef>'),
    # Deep and record-heavy: elements nested in a record as deep as the run
    # allows; ids nested in one value, each referred to, empty elements
    # filling the innermost; references to ids alike but for their last
    # bytes, each value referred to many times.
    ('deep-record', b'<tavroJoxSoft><softName>' + b'<a>' * 9000 + b'</a>' * 9000 + b'</softName></tavroJoxSoft>', b''),
    ('nested-ids-empties', b'<tavroJoxSoft><x>' + b''.join(b'<b href="#n%d"/>' % i for i in range(1000))
     + b'</x></tavroJoxSoft>', b'<multiRef id="v">' + b''.join(b'<a id="n%d">' % i for i in range(1000))
     + b'<e/>' * 7000 + b'</a>' * 1000 + b'</multiRef>'),
    ('near-equal-ids', b'<tavroJoxSoft><x>' + b''.join(b'<b href="#kkkkkkkkkkkk%d"/>' % (100 + i % 100)
                                                      for i in range(1600)) + b'</x></tavroJoxSoft>',
     b''.join(b'<multiRef id="kkkkkkkkkkkk%d">' % (100 + i) + b'v' * 40 + b'</multiRef>' for i in range(100))),
]
for name, records, after in bound:
    seed = soft_list_after(b'queryLatestPublicSofts', records, after)
    assert len(seed) <= 65536, name
    put('fuzz_replyform', 'bound-' + name, seed)
product_ids = b''.join(b'<productDTOs id="r%d"><serialNo>S</serialNo></productDTOs>' % i for i in range(1000))
put('fuzz_soapreplies', 'family-product-ids', soap_seed(1, tavro_reply(b'getRegisteredProductsForJox', product_ids)))
put('fuzz_userproducts', 'family-product-ids', products(product_ids))
put('fuzz_userproducts', 'family-multiref', rebody(products(b'<productDTOs href="#a"/><productDTOs href="#b"/>'),
    lambda body: body.replace(b'</SOAP-ENV:Body>', b'<multiRef id="a"><serialNo>986590000101</serialNo></multiRef>'
                              b'<multiRef id="b"><serialNo href="#s"/></multiRef><multiRef id="s">986590000102'
                              b'</multiRef></SOAP-ENV:Body>')))
# Replies the runtime alone reads, written in the ways XML and SOAP allow
# that a reader of its own may meet differently from it: long ids referred
# to from many places; the envelope's namespace as the default namespace;
# '#' written as a character reference; references to nothing and ids given
# twice where the runtime reads no value; fault codes in CDATA, with
# character references or a comment; a long first prefix; nil referred to;
# an undeclared prefix on the root; an undeclared attribute prefix, an
# unknown entity or an escaped '>' with more than 4 KB after it; characters
# above U+FFFF; a first Body child with an id, blank and CDATA texts. Each in
# SOAP 1.1 (href/id) and 1.2 (enc:ref/enc:id), for TavroDiag's calls and the
# library's, responses, faults and header entries. tst_soapdifferential
# reads each both as the calls read it and by the runtime alone.
ENV = {11: b'http://schemas.xmlsoap.org/soap/envelope/', 12: b'http://www.w3.org/2003/05/soap-envelope'}
ENC = {11: b'http://schemas.xmlsoap.org/soap/encoding/', 12: b'http://www.w3.org/2003/05/soap-encoding'}
XSI = b'http://www.w3.org/2001/XMLSchema-instance'
XSD = b'http://www.w3.org/2001/XMLSchema'

def ref(v, target):  # an attribute referring to the value of an id
    return (b' href="#' if v == 11 else b' enc:ref="') + target + b'"'
def rid(v, name):  # an attribute giving a value an id
    return (b' id="' if v == 11 else b' enc:id="') + name + b'"'
def value(v, name, content, typ=None):
    """A value after the response, with its type where the runtime needs one
    to read it there (without, it reads none: a reference to it is missing)."""
    typed = b'' if typ is None else b' xsi:type="' + typ + b'"' + (b' xmlns:t="' + NS + b'"' if typ.startswith(b't:') else b'')
    return b'<multiRef' + rid(v, name) + typed + b'>' + content + b'</multiRef>'

def envelope(v, body, header=None, default=False, first=b'', root=b'', p=b'soap'):
    """An envelope of SOAP version v; the envelope's namespace as the default
    one, or under prefix p; `first` declarations before all others, `root`
    more attributes of the root."""
    q = b'' if default else p + b':'
    own = b' xmlns="' + ENV[v] + b'"' if default else b' xmlns:' + p + b'="' + ENV[v] + b'"'
    head = b'' if header is None else b'<' + q + b'Header>' + header + b'</' + q + b'Header>'
    return (b'<?xml version="1.0" encoding="UTF-8"?><' + q + b'Envelope' + first + own + b' xmlns:xsi="' + XSI
            + b'" xmlns:xsd="' + XSD + b'" xmlns:enc="' + ENC[v] + b'"' + root + b'>' + head + b'<' + q + b'Body>'
            + body + b'</' + q + b'Body></' + q + b'Envelope>')

def respond(op, content, after=b'', attributes=b'', values=b'', v=11):
    """A response element of the services' namespace (the first Body child),
    then `after` in the Body; `values` referred to where the runtime of
    version v reads them: after the response in 1.1, inside it in 1.2 (whose
    runtime reads nothing after it)."""
    inside, outside = (b'', values) if v == 11 else (values, b'')
    return (b'<t:' + op + b'Response xmlns:t="' + NS + b'"' + attributes + b'>' + content + inside + b'</t:' + op
            + b'Response>' + outside + after)

def fault(v, q=b'soap:', code=None, text=b'maintenance', detail=None):
    if v == 11:
        code = q + b'Client' if code is None else code
        return (b'<' + q + b'Fault><faultcode>' + code + b'</faultcode><faultstring>' + text + b'</faultstring>'
                + (b'' if detail is None else b'<detail>' + detail + b'</detail>') + b'</' + q + b'Fault>')
    code = q + b'Sender' if code is None else code
    return (b'<' + q + b'Fault><' + q + b'Code><' + q + b'Value>' + code + b'</' + q + b'Value></' + q + b'Code><' + q
            + b'Reason><' + q + b'Text xml:lang="en">' + text + b'</' + q + b'Text></' + q + b'Reason>'
            + (b'' if detail is None else b'<' + q + b'Detail>' + detail + b'</' + q + b'Detail>') + b'</' + q
            + b'Fault>')

def expired(message=b'login expired', attributes=b''):  # the library's header entry
    return (b'<t:authenticateResult xmlns:t="' + NS + b'"><code>-1</code><message' + attributes + b'>' + message
            + b'</message></t:authenticateResult>')

TOKEN = b'9f86d081884c7d659a2feaa0c55ad015'
def login(message=b'success', name=b'demo', token=TOKEN, extra=b''):
    return (b'<return><code>0</code><message>' + message + b'</message><cc>100234</cc><token>' + token
            + b'</token><userName>' + name + b'</userName>' + extra + b'</return>')
def product(serial=b'98761234', name=b'Tavro Jox Pro', attributes=b''):
    return (b'<productDTOs' + attributes + b'><pdtState>1</pdtState><productConfigName>' + name
            + b'</productConfigName><serialNo>' + serial + b'</serialNo><venderName>Demo Dealer</venderName>'
            b'</productDTOs>')
def products(entries, message=b'success'):
    return b'<return><code>0</code><message>' + message + b'</message>' + entries + b'</return>'
def soft(soft_id=b'7', name=b'BMW', attributes=b''):
    return (b'<tavroJoxSoft' + attributes + b'><lanId>1</lanId><softId>' + soft_id + b'</softId><softName>' + name
            + b'</softName><softPackageID>BMW</softPackageID><versionDetailId>3</versionDetailId>'
            b'<versionNo>V10.10</versionNo></tavroJoxSoft>')
def softs(records, message=b'success'):
    return b'<return><code>0</code><message>' + message + b'</message><tavroJoxSoftList>' + records + b'</tavroJoxSoftList></return>'
def count(n=b'3', message=b'success'):
    return (b'<return><code>0</code><data></data><message>' + message + b'</message><newMessageCount>' + n
            + b'</newMessageCount></return>')

def http(body, status=200):
    return (b'HTTP/1.1 %d %s\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: %d\r\n\r\n'
            % (status, b'OK' if status == 200 else b'Internal Server Error', len(body)) + body)

# The calls each shape goes through: TavroDiag's (the SOAP replies target,
# its kind byte) and the library's (its login, products and message
# targets). Each maker gives the response element for a content maker.
LOGIN, PRODUCTS, SOFTS, COUNT = 'login', 'products', 'softs', 'count'
where = {LOGIN: [('fuzz_soapreplies', b'\x00'), ('fuzz_userlogin', b'')],
         PRODUCTS: [('fuzz_soapreplies', b'\x01'), ('fuzz_userproducts', b'')],
         SOFTS: [('fuzz_soapreplies', b'\x02')],
         COUNT: [('fuzz_usermailbox', b'\x01')]}
ops = {LOGIN: b'userLogin', PRODUCTS: b'getRegisteredProductsForJox', SOFTS: b'queryLatestDiagSofts',
       COUNT: b'queryNewMessageCount'}
content = {LOGIN: lambda **k: login(**k), PRODUCTS: lambda **k: products(product(), **k),
           SOFTS: lambda **k: softs(soft(), **k), COUNT: lambda **k: count(**k)}

def put_same(family, variant, v, call, body, status=200):
    variant = variant.decode() if isinstance(variant, bytes) else variant
    for target, kind in where[call]:
        seed = kind + http(body, status)
        assert len(seed) <= 65536, (family, variant)
        put(target, 'same-%s-%s-%d' % (family, variant, v), seed)

# Over 4 KB of the reply's own text after a place.
padding = b'<!-- ' + b'p' * 5000 + b' -->'
long_name = b'n' * 5000

for v in (11, 12):
    # Long ids referred to from many places: one value holding references to
    # a long id, many elements referring to that value; ids that differ only
    # in their last bytes (within and past the 1 023 bytes the runtime keeps
    # of an id). The values stand where they are first referred to, or after
    # the response (1.1; in 1.2 inside it) with their types, or without.
    L = b'L' * 2000
    fields = lambda names: b''.join(b'<' + f + ref(v, L) + b'/>' for f in names)
    put_same('long-ids', 'products', v, PRODUCTS, envelope(v, respond(b'getRegisteredProductsForJox', products(
        b'<productDTOs' + rid(v, b'P') + b'><pdtState>1</pdtState><productConfigName' + rid(v, L)
        + b'>Tavro Jox Pro</productConfigName>' + fields([b'serialNo', b'venderName']) + b'</productDTOs>'
        + b''.join(b'<productDTOs' + ref(v, b'P') + b'/>' for _ in range(60))))))
    put_same('long-ids', 'softs', v, SOFTS, envelope(v, respond(b'queryLatestDiagSofts', softs(
        b'<tavroJoxSoft' + rid(v, b'S') + b'><lanId>1</lanId><softId>7</softId><softName' + rid(v, L) + b'>BMW</softName>'
        + fields([b'softPackageID', b'versionNo', b'softExplain']) + b'<versionDetailId>3</versionDetailId></tavroJoxSoft>'
        + b''.join(b'<tavroJoxSoft' + ref(v, b'S') + b'/>' for _ in range(60))))))
    put_same('long-ids', 'login', v, LOGIN, envelope(v, respond(b'userLogin', b'<return><code>0</code><message'
        + rid(v, L) + b'>success</message>' + fields([b'cc', b'token', b'userName']) + b'</return>')))
    put_same('long-ids', 'count', v, COUNT, envelope(v, respond(ops[COUNT], b'<return><code>0</code><message'
        + rid(v, L) + b'>success</message>' + fields([b'data']) + b'<newMessageCount>3</newMessageCount></return>')))
    put_same('long-ids', 'after', v, PRODUCTS, envelope(v, respond(b'getRegisteredProductsForJox', products(
        b''.join(b'<productDTOs' + ref(v, b'P') + b'/>' for _ in range(60))),
        v=v, values=value(v, b'P', b'<pdtState>1</pdtState><productConfigName>Tavro Jox Pro</productConfigName>'
                          b'<serialNo>98761234</serialNo>', b't:ProductDTO'))))
    for n, size in ((b'alike', 1000), (b'alike-cut', 1100)):
        alike = [b'A' * size + b'%02d' % i for i in range(20)]
        put_same('long-ids', n, v, PRODUCTS, envelope(v, respond(b'getRegisteredProductsForJox', products(
            b''.join(b'<productDTOs><serialNo' + rid(v, a) + b'>9876%04d</serialNo></productDTOs>' % i
                     for i, a in enumerate(alike))
            + b''.join(b'<productDTOs><venderName' + ref(v, a) + b'/></productDTOs>' for a in alike)))))
    # Texts after the response: the runtime alone reads a TavroDiag text
    # there only with a type it takes for another (SOAP_HREF), or none
    # without a type (SOAP_MISSING_ID).
    for n, typ in ((b'typed', b'xsd:string'), (b'untyped', None)):
        put_same('long-ids', b'texts-' + n, v, PRODUCTS, envelope(v, respond(b'getRegisteredProductsForJox', products(
            b''.join(b'<productDTOs' + ref(v, b'P') + b'/>' for _ in range(60))),
            v=v, values=value(v, b'P', b'<pdtState>1</pdtState>' + fields([b'productConfigName', b'serialNo']),
                              b't:ProductDTO') + value(v, L, b'98761234', typ))))

    # The envelope's namespace as the default namespace: responses, a header
    # entry, faults (the code unprefixed, or under a prefix of its own).
    for call in (LOGIN, PRODUCTS, SOFTS, COUNT):
        put_same('default-envelope', call, v, call, envelope(v, respond(ops[call], content[call]()), default=True))
    put_same('default-envelope', 'header', v, LOGIN, envelope(v, respond(ops[LOGIN], login()), header=expired(),
                                                              default=True))
    put_same('default-envelope', 'header-count', v, COUNT, envelope(v, respond(ops[COUNT], count()), header=expired(),
                                                                    default=True))
    put_same('default-envelope', 'fault', v, LOGIN, envelope(v, fault(v, b''), default=True), 500)
    put_same('default-envelope', 'fault-prefixed', v, LOGIN,
             envelope(v, fault(v, b'', code=b'<!-- -->e:' + (b'Client' if v == 11 else b'Sender')).replace(
                 b'<Fault>', b'<Fault xmlns:e="' + ENV[v] + b'">'), default=True), 500)

    # '#' written as a character reference, in references and ids: texts
    # referred to where they first stand, records after the response.
    for n, hashed in ((b'dec', b'&#35;'), (b'hex', b'&#x23;')):
        r = (lambda t: b' href="' + hashed + t + b'"') if v == 11 else (lambda t: b' enc:ref="' + hashed + t + b'"')
        put_same('hash-reference', n + b'-products', v, PRODUCTS, envelope(v, respond(
            b'getRegisteredProductsForJox', products(b'<productDTOs><serialNo' + rid(v, b's1')
            + b'>98761234</serialNo></productDTOs><productDTOs><serialNo' + r(b's1') + b'/></productDTOs>'
            + b'<productDTOs' + r(b'p') + b'/>'),
            v=v, values=value(v, b'p', b'<serialNo>98761235</serialNo>', b't:ProductDTO'))))
        put_same('hash-reference', n + b'-softs', v, SOFTS, envelope(v, respond(b'queryLatestDiagSofts', softs(
            soft().replace(b'<softId>', b'<softId' + rid(v, b'i') + b'>').replace(b'<softName>', b'<softName'
                                                                                   + rid(v, b'n') + b'>')
            + b'<tavroJoxSoft><lanId>1</lanId><softId' + r(b'i') + b'/><softName' + r(b'n') + b'/><versionDetailId>3'
            b'</versionDetailId></tavroJoxSoft>'))))
        put_same('hash-reference', n + b'-login', v, LOGIN, envelope(v, respond(b'userLogin', b'<return' + r(b'r')
            + b'/>', v=v, values=value(v, b'r', b'<code>0</code><cc>100234</cc><token>' + TOKEN + b'</token>',
                                       b't:LoginResult'))))
        put_same('hash-reference', n + b'-count', v, COUNT, envelope(v, respond(ops[COUNT], b'<return><code>0</code>'
            b'<message' + rid(v, b'm') + b'>success</message><data' + r(b'm') + b'/><newMessageCount>3'
            b'</newMessageCount></return>')))
    put_same('hash-reference', 'id', v, PRODUCTS, envelope(v, respond(b'getRegisteredProductsForJox', products(
        b'<productDTOs><serialNo' + rid(v, b'&#115;1') + b'>98761234</serialNo></productDTOs><productDTOs><serialNo'
        + ref(v, b's1') + b'/></productDTOs>'))))

    # Names of characters the runtime looks up in its table (regardless of
    # case, 0x7F for any it does not know) in texts, attributes carried
    # along, ids and references.
    names = b'a&iexcl;&Agrave;&agrave;&NBSP;&q;&;&yuml;&LT;&nbsp"x;&lt;b'
    put_same('named-characters', 'login', v, LOGIN, envelope(v, respond(b'userLogin', login(
        token=names, extra=b'<x a="' + names.replace(b'"', b'') + b'">&eth;</x>'))))
    for n, (i, r) in ((b'same', (b'a&agrave;', b'a&#xC0;')), (b'other', (b'a&iexcl;', b'a&cent;')),
                      (b'unknown', (b'a&q;', b'a&#127;'))):
        put_same('named-characters', b'ids-' + n, v, PRODUCTS, envelope(v, respond(b'getRegisteredProductsForJox',
            products(b'<productDTOs><serialNo' + rid(v, i) + b'>98761234</serialNo></productDTOs><productDTOs><serialNo'
                     + ref(v, r) + b'/></productDTOs>'))))

    # References to nothing, and ids given twice, where the runtime reads no
    # value: in the header, in an element the call does not know, after the
    # response, in a fault's detail.
    for n, stray in ((b'reference', b'<x' + ref(v, b'top') + b'/>'),
                     (b'twice', b'<x' + rid(v, b'a') + b'>1</x><x' + rid(v, b'a') + b'>2</x>')):
        put_same('nothing-read', n + b'-header', v, LOGIN, envelope(v, respond(ops[LOGIN], login()),
            header=b'<h:trace xmlns:h="urn:trace">' + stray + b'</h:trace>'))
        put_same('nothing-read', n + b'-header-count', v, COUNT, envelope(v, respond(ops[COUNT], count()),
            header=expired() + b'<h:trace xmlns:h="urn:trace">' + stray + b'</h:trace>'))
        for call in (LOGIN, PRODUCTS, SOFTS, COUNT):
            put_same('nothing-read', n + b'-unknown-' + call.encode(), v, call, envelope(v, respond(ops[call],
                content[call]().replace(b'<code>0</code>', b'<code>0</code><note>' + stray + b'</note>'))))
        put_same('nothing-read', n + b'-after', v, LOGIN, envelope(v, respond(ops[LOGIN], login(), after=stray)))
        put_same('nothing-read', n + b'-after-products', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS],
            content[PRODUCTS](), after=stray)))
        put_same('nothing-read', n + b'-detail', v, LOGIN, envelope(v, fault(v, detail=stray)), 500)

    # Fault codes not written as a plain token, under a prefix declared on
    # the fault for the envelope's namespace.
    client = b'Client' if v == 11 else b'Sender'
    for n, code in ((b'cdata', b'<![CDATA[e:' + client + b']]>'), (b'character', b'e&#58;' + client),
                    (b'comment-after', b'e:' + client + b'<!-- x -->'), (b'comment-before', b'<!-- x -->e:' + client),
                    (b'entity', b'e:Cl&#105;ent' if v == 11 else b'e:Send&#101;r'), (b'blanks', b'  e:' + client + b'\n'),
                    (b'other-prefix', b'e:' + client)):
        put_same('fault-code', n, v, LOGIN, envelope(v, fault(v, code=code).replace(
            b'<soap:Fault>', b'<soap:Fault xmlns:e="' + ENV[v] + b'">')), 500)
    put_same('fault-code', 'astral-text', v, LOGIN, envelope(v, fault(v, text=b'down &#x1F600; for &#128512;')), 500)

    # A long first prefix, declared for a namespace and never used: the
    # services', the envelope's.
    long_prefix = b'p' * 1100
    for call in (LOGIN, PRODUCTS, SOFTS, COUNT):
        put_same('long-prefix', call, v, call, envelope(v, respond(ops[call], content[call]()),
                                                        first=b' xmlns:' + long_prefix + b'="' + NS + b'"'))
    put_same('long-prefix', 'envelope', v, LOGIN, envelope(v, respond(ops[LOGIN], login()),
                                                           first=b' xmlns:' + long_prefix + b'="' + ENV[v] + b'"'))
    put_same('long-prefix', 'fault', v, LOGIN, envelope(v, fault(v), first=b' xmlns:' + long_prefix + b'="' + ENV[v]
                                                        + b'"'), 500)
    put_same('long-prefix', 'header', v, LOGIN, envelope(v, respond(ops[LOGIN], login()), header=expired(),
                                                         first=b' xmlns:' + long_prefix + b'="' + NS + b'"'))
    put_same('long-prefix', 'used', v, LOGIN, envelope(v, respond(ops[LOGIN], login()).replace(b't:', long_prefix + b':')
                                                       .replace(b'xmlns:t=', b'xmlns:' + long_prefix + b'=')))

    # Nil referred to.
    nil = lambda typ=None: (b'<multiRef' + rid(v, b'r') + b' xsi:nil="true"' + (b'' if typ is None else b' xsi:type="'
                            + typ + b'" xmlns:t="' + NS + b'"') + b'/>')
    put_same('nil-reference', 'login', v, LOGIN, envelope(v, respond(ops[LOGIN], b'<return' + ref(v, b'r') + b'/>',
                                                                     v=v, values=nil(b't:LoginResult'))))
    put_same('nil-reference', 'login-untyped', v, LOGIN, envelope(v, respond(ops[LOGIN], b'<return' + ref(v, b'r')
                                                                             + b'/>', v=v, values=nil())))
    put_same('nil-reference', 'serial', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS], products(
        b'<productDTOs><serialNo' + ref(v, b'r') + b'/><venderName>Demo</venderName></productDTOs>'),
        v=v, values=nil(b'xsd:string'))))
    put_same('nil-reference', 'product', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS], products(
        b'<productDTOs' + ref(v, b'r') + b'/>' + product()), v=v, values=nil(b't:ProductDTO'))))
    put_same('nil-reference', 'soft', v, SOFTS, envelope(v, respond(ops[SOFTS], softs(
        b'<tavroJoxSoft' + ref(v, b'r') + b'/>' + soft()), v=v, values=nil(b't:TavroJoxSoft'))))
    put_same('nil-reference', 'count', v, COUNT, envelope(v, respond(ops[COUNT], b'<return' + ref(v, b'r') + b'/>',
                                                                     v=v, values=nil(b't:NewMessageCountResult'))))
    put_same('nil-reference', 'inline', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS], products(
        b'<productDTOs><serialNo' + rid(v, b'r') + b' xsi:nil="true"/></productDTOs><productDTOs><serialNo'
        + ref(v, b'r') + b'/></productDTOs>'))))

    # Attributes without a value (not XML), which the runtime reads: a nil
    # (no nil to it) on a text, a record and a value referred to; a type, an
    # id and a reference without one.
    nil_text = lambda c: c.replace(b'<message>', b'<message xsi:nil>', 1)
    for call in (LOGIN, PRODUCTS, SOFTS, COUNT):
        put_same('no-value', call, v, call, envelope(v, respond(ops[call], nil_text(content[call]()))))
    put_same('no-value', 'login-empty', v, LOGIN, envelope(v, respond(ops[LOGIN], login().replace(
        b'<message>success</message>', b'<message xsi:nil/>').replace(b'<token>', b'<token xsi:type'
                                                                       + (b' id href' if v == 11 else b' enc:id enc:ref')
                                                                       + b'>'))))
    put_same('no-value', 'products-records', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS], products(
        product(attributes=b' xsi:nil') + product(b'<x xsi:nil/>', attributes=b' xsi:type')))))
    put_same('no-value', 'softs-referred', v, SOFTS, envelope(v, respond(ops[SOFTS], softs(
        b'<tavroJoxSoft' + ref(v, b's') + b'/>' + soft(b'8')), v=v, values=b'<multiRef' + rid(v, b's')
        + b' xsi:nil><lanId>1</lanId><softId>7</softId><softName>BMW</softName></multiRef>')))
    put_same('no-value', 'count-header', v, COUNT, envelope(v, respond(ops[COUNT], count()),
                                                            header=expired(attributes=b' xsi:nil')))

    # An attribute of the root under a prefix nothing declares.
    put_same('root-prefix', 'login', v, LOGIN, envelope(v, respond(ops[LOGIN], login()), root=b' q:x="1"'))
    put_same('root-prefix', 'fault', v, LOGIN, envelope(v, fault(v), root=b' q:x="1"'), 500)
    put_same('root-prefix', 'count', v, COUNT, envelope(v, respond(ops[COUNT], count()), header=expired(),
                                                        root=b' q:x="1"'))

    # What the runtime forgives, then more than 4 KB: an attribute under a
    # prefix nothing declares, an entity XML does not define; and an escaped
    # '>' (well formed) the same way.
    for n, message, attributes in ((b'undeclared-prefix', b'success', b' q:a="1"'), (b'nbsp', b'a&nbsp;b', b''),
                                   (b'escaped', b'a&gt;b&lt;c&amp;d', b''), (b'undefined-entity', b'&unknown;', b'')):
        put_same('forgiven', n + b'-login', v, LOGIN, envelope(v, respond(ops[LOGIN], login(
            message=message, name=long_name).replace(b'<message>', b'<message' + attributes + b'>'))))
        put_same('forgiven', n + b'-products', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS], products(
            product(name=message, attributes=attributes) + product(b'98761235') * 40))))
        put_same('forgiven', n + b'-softs', v, SOFTS, envelope(v, respond(ops[SOFTS], softs(
            soft(name=message, attributes=attributes) + soft(b'8') * 30))))
        put_same('forgiven', n + b'-count', v, COUNT, envelope(v, respond(ops[COUNT], count(message=message)
            .replace(b'<message>', b'<message' + attributes + b'>')), header=expired(message, attributes), root=b'')
            .replace(b'</soap:Envelope>', padding + b'</soap:Envelope>'))
        put_same('forgiven', n + b'-fault', v, LOGIN, envelope(v, fault(v, text=message).replace(
            b'<soap:Fault>', b'<soap:Fault' + attributes + b'>') + padding), 500)

    # Characters above U+FFFF as character references.
    astral = b'&#x1F600;x&#128512;'
    for call in (LOGIN, PRODUCTS, SOFTS, COUNT):
        put_same('astral', call, v, call, envelope(v, respond(ops[call], content[call](message=astral))))
    put_same('astral', 'name', v, LOGIN, envelope(v, respond(ops[LOGIN], login(name=b'&#x10FFFF;&#65536;'))))
    put_same('astral', 'header', v, LOGIN, envelope(v, respond(ops[LOGIN], login()), header=expired(astral)))

    # A first Body child with an id; texts of blanks only; CDATA.
    put_same('texts', 'response-id', v, LOGIN, envelope(v, respond(ops[LOGIN], login(), attributes=rid(v, b'x'))))
    put_same('texts', 'response-id-products', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS], content[PRODUCTS](),
                                                                               attributes=rid(v, b'x'))))
    put_same('texts', 'blanks', v, LOGIN, envelope(v, respond(ops[LOGIN], login(message=b'   ', name=b' \t '))))
    put_same('texts', 'cdata', v, LOGIN, envelope(v, respond(ops[LOGIN], login(message=b'<![CDATA[a<b]]>',
                                                                             token=b'<![CDATA[' + TOKEN + b']]>'))))
    put_same('texts', 'literal-id', v, LOGIN, envelope(v, respond(ops[LOGIN], login(
        extra=b''.join(b'<x' + rid(v, b'i%d' % i) + b'/>' for i in range(3))))))
    put_same('texts', 'cdata-softs', v, SOFTS, envelope(v, respond(ops[SOFTS], softs(soft(name=b'<![CDATA[B&W]]>')))))

    # Names without a prefix keep their namespace under the envelope's
    # default one: an unqualified mustUnderstand on a header entry of
    # another default namespace, a Fault of none after the response.
    must = b'1' if v == 11 else b'true'
    put_same('unprefixed', 'must-understand', v, LOGIN, envelope(v, respond(ops[LOGIN], login()), default=True,
        header=expired().replace(b'<t:authenticateResult ', b'<t:authenticateResult mustUnderstand="' + must + b'" ')
        + b'<h xmlns="urn:other" mustUnderstand="' + must + b'"><code>1</code><message>m</message></h>'))
    for call in (LOGIN, PRODUCTS, COUNT):
        put_same('unprefixed', 'fault-after-' + call, v, call, envelope(v, respond(ops[call], content[call](),
            after=b'<Fault xmlns=""><faultcode>Server</faultcode><faultstring>down</faultstring></Fault>'), default=True))

    # Texts whose content is markup: references, ids, declarations, a
    # default namespace, prefixes, as the runtime keeps them.
    markup = (b'see <a' + ref(v, b'top') + b'>here</a>, <b' + rid(v, b'i') + b' xmlns="urn:d" xmlns:p="urn:p">'
              b'<p:c p:x="1"/>&amp;</b><!-- note --><q:d xmlns:q="' + NS + b'"/>')
    for call in (LOGIN, PRODUCTS, SOFTS, COUNT):
        put_same('markup-text', call, v, call, envelope(v, respond(ops[call], content[call](message=markup))))
    put_same('markup-text', 'header', v, LOGIN, envelope(v, respond(ops[LOGIN], login()), header=expired(markup)))
    put_same('markup-text', 'serial', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS], products(product(
        serial=b'<x' + rid(v, b's') + b'>9876</x>1234')))))
    put_same('markup-text', 'fault', v, LOGIN, envelope(v, fault(v, text=b'down <a' + ref(v, b'top') + b'/> now')), 500)
    put_same('markup-text', 'value', v, LOGIN, envelope(v, respond(ops[LOGIN], b'<return' + ref(v, b'r') + b'/>', v=v,
        values=value(v, b'r', b'<code>0</code><message>' + markup + b'</message><token>' + TOKEN + b'</token>',
                     b't:LoginResult'))))

    # Characters of four bytes, each bit in its place: U+20BB7, U+20000.
    put_same('astral', 'four-bytes', v, LOGIN, envelope(v, respond(ops[LOGIN], login(name=b'&#x20BB7;&#131072;'))))
    put_same('astral', 'four-bytes-products', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS], products(product(
        name=b'&#x20BB7;')))))

    # Names as the runtime reads them: a '<' in a start tag's name, a tag
    # without a name (which ends the record it is in), each with more than
    # 4 KB after it.
    put_same('names', 'less-than', v, PRODUCTS, envelope(v, respond(ops[PRODUCTS], products(
        product().replace(b'<pdtState>', b'<pdt<x>1</pdt>' + padding + b'<pdtState>')))))
    put_same('names', 'no-name', v, LOGIN, envelope(v, respond(ops[LOGIN], login(extra=b'<>' + padding + b'</>'))))
    put_same('names', 'no-name-first', v, LOGIN, envelope(v, respond(ops[LOGIN], login().replace(
        b'<code>0</code>', b'<code>0</code><><x/></a>' + padding))))

    # Ids alike in the bytes the runtime keeps (a reference without '#'
    # 1 022 of them, with '#' 1 021), the value in the response and after it
    # (where the runtime of 1.2 never finds it).
    alike = b'k' * 1100
    for n, r, i in ((b'alike-plain', alike + b'r', alike + b'i'), (b'alike-hash', b'#' + alike, alike[:1021])):
        attr = (lambda t: b' href="' + (t if t.startswith(b'#') else b'#' + t) + b'"') if v == 11 else \
            (lambda t: b' enc:ref="' + t + b'"')
        body = b'<code>0</code><cc>100234</cc><token>' + TOKEN + b'</token>'
        put_same('long-ids', n + b'-inside', v, LOGIN, envelope(v, respond(ops[LOGIN], b'<return' + attr(r) + b'/>'
            + value(v, i, body, b't:LoginResult'))))
        put_same('long-ids', n + b'-after', v, LOGIN, envelope(v, respond(ops[LOGIN], b'<return' + attr(r) + b'/>',
            after=value(v, i, body, b't:LoginResult'))))

# The normal form's own target: the SOAP seeds' bodies besides the families.
for target in ('fuzz_soapreplies', 'fuzz_userlogin', 'fuzz_usermailbox'):
    d = os.path.join(out, target)
    for name in sorted(os.listdir(d)):
        if name.startswith('family-') or name.startswith('entity-'):
            continue
        with open(os.path.join(d, name), 'rb') as f:
            data = f.read()
        at = data.find(b'\r\n\r\n')
        if at >= 0:
            put('fuzz_replyform', target[5:] + '-' + name, data[at + 4:].split(b'#NEXT#')[0])
