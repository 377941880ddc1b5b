-- One suite user's login role, run by the database's administrator with psql in the suite's
-- database, after servidor.sql, for each row of gn_usuar that signs in to the program:
--   psql -d nuvrel -v usuario=ANA -v clave="$(nvclave usuario TYPED S|N)" -v catalogo=S|N \
--        -f usuario.sql
-- usuario is the user code exactly as gn_usuar writes it (the role has the same name, in the
-- same letter case). TYPED is the user's password; S when gn_psegu has act_segu and enc_clav 'S'
-- (the program then sends the password encrypted), else N. catalogo S makes the user one of the
-- catalogue maintainers, N takes that away. Run again, it sets the password and the groups anew.
\set ON_ERROR_STOP on
set password_encryption = 'scram-sha-256';

select format('create role %I', :'usuario')
 where not exists (select from pg_roles where rolname = :'usuario')
\gexec
select format('alter role %I login nosuperuser nocreatedb nocreaterole noreplication nobypassrls '
              'inherit connection limit -1 valid until %L password %L', :'usuario', 'infinity', :'clave')
\gexec
select format('grant nuvrel_usuario to %I', :'usuario')
\gexec
select format('grant nuvrel_catalogo to %I', :'usuario') where upper(:'catalogo') = 'S'
\gexec
select format('revoke nuvrel_catalogo from %I', :'usuario')
 where upper(:'catalogo') <> 'S'
   and exists (select from pg_auth_members a
                 join pg_roles g on g.oid = a.roleid and g.rolname = 'nuvrel_catalogo'
                 join pg_roles m on m.oid = a.member and m.rolname = :'usuario')
\gexec
